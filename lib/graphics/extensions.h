/// What the graphics library offers beyond LVGL 9.3: three hooks of the port, the compiled-in
/// fonts, the time until a timer is due, the areas of a display's last frame and class handlers
/// by event code. LVGL has settings
/// in place of the hooks, and C files from lv_font_conv for such fonts; docs/graphics.md says what
/// a move to it takes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "lib/graphics/lvgl.h"

/// Makes a compiled-in font of a trusted font file's bytes, at compile time:
///
///     constexpr uint8_t kBytes[] = {...};
///     extern constinit const lv_font_t lv_font_example = lv_binfont_view(kBytes);
constexpr lv_font_t lv_binfont_view(const uint8_t* bytes) {
    const auto ascent = int16_t(bytes[16] | bytes[17] << 8);
    const auto descent = int16_t(bytes[18] | bytes[19] << 8);
    return {.line_height = ascent - descent, .base_line = -descent, .data = bytes};
}

/// How far the library lets its trees grow, which bounds the stack of the walks over them: each
/// walk recurses once a generation of objects, a class's constructors and themes once a level of
/// its bases, a theme once a parent. An object or a theme past a limit fails the library's check.
inline constexpr uint32_t kGfxMaxTreeDepth = 12;  ///< Generations of objects, a screen's included.
inline constexpr uint32_t kGfxMaxClassDepth = 6;  ///< Classes of an object, its own and its bases.
inline constexpr uint32_t kGfxMaxThemeDepth = 2;  ///< Themes of an object, parents included.
/// Events in flight at once, an object's or a display's: one sent by a handler of another counts
/// one more. The firmware's screens nest four deep; an event past the limit fails the check, so
/// that handlers which send each other events cannot recurse without end.
inline constexpr uint32_t kGfxMaxEventDepth = 8;

/// The font of text that no style gives one. `font` is kept.
void lv_font_set_default(const lv_font_t* font);

/// The library asks `can_allocate` before every allocation whose size comes from a file, and fails
/// the load on a no. The port answers with a reserve in mind.
void lv_mem_set_can_allocate_cb(bool (*can_allocate)(size_t size));

/// `handler` runs after a failed assertion was logged, and must not return.
void lv_assert_set_handler(void (*handler)());

/// Milliseconds until lv_timer_periodic_handler() finds a timer due: 0 when one may be due now,
/// LV_NO_TIMER_READY when every timer is paused. Any thread, without the lock. It is what the last
/// lv_timer_handler() returned, less the time since, so that a caller that ticks coarsely can also
/// wake when a timer falls due between its ticks.
uint32_t lv_timer_get_time_until_due();

/// The areas that the display has just drawn, for its LV_EVENT_REFR_READY listeners; none at any
/// other time.
std::span<const lv_area_t> lv_display_get_drawn_areas(const lv_display_t* display);

namespace gfx {

/// The event codes that a class handles, each with its own handler.
template <lv_event_code_t... Codes>
struct EventCodes {};

/// A class's handlers by event code, for its record's `events`: `Handlers::on<Code>` for each of
/// the codes that `Handlers::Codes` lists, which runs after its bases' handlers of the code, or
/// before them where `Handlers` says `static constexpr bool kBeforeBase = true`. Each code's
/// handler is a function of its own and this table the only maker of entries, so an event of one
/// code reaches only the handlers of that code: the stack check follows a send to those alone.
///
///     struct Events {
///         using Codes = gfx::EventCodes<LV_EVENT_FOCUSED>;
///         template <lv_event_code_t Code>
///         static void on(const lv_obj_class_t* class_p, lv_event_t* event);
///     };
///     constinit const lv_obj_class_t badge_class = gfx::with_events<Events>({.name = "badge"});
template <typename Handlers>
inline constexpr bool kRunsBeforeBase = requires {
    requires Handlers::kBeforeBase;
};

template <typename Handlers, typename Codes = typename Handlers::Codes>
inline constexpr std::array<lv_obj_class_event_t, 0> kEvents{};

template <typename Handlers, lv_event_code_t... Codes>
inline constexpr std::array<lv_obj_class_event_t, sizeof...(Codes)>
    kEvents<Handlers, EventCodes<Codes...>>{
        {{Codes, kRunsBeforeBase<Handlers>, &Handlers::template on<Codes>}...}};

/// lv_obj_add_event_cb() with a filter that the caller names: the stack check follows a send of one
/// code to the callbacks added for that code or, with LV_EVENT_ALL, for every code. One for each
/// code that gfx::send_event() has, and LV_EVENT_ALL.
template <lv_event_code_t Filter>
lv_event_dsc_t* add_event_cb(lv_obj_t* obj, lv_event_cb_t callback, void* user_data);

/// Fills a record's `events`, `event_count` and `event_codes` with kEvents<Handlers>.
template <typename Handlers>
consteval lv_obj_class_t with_events(lv_obj_class_t record) {
    record.events = kEvents<Handlers>.data();
    record.event_count = kEvents<Handlers>.size();
    for (const lv_obj_class_event_t& entry : kEvents<Handlers>) {
        record.event_codes |= uint64_t{1} << entry.code;
    }
    return record;
}

struct StyleValue {
    lv_style_prop_t prop;
    lv_style_value_t value;
};

/// lv_obj_set_local_style_prop() of each, with one refresh for all and one allocation for those
/// that the object's local style lacks: for a view that sets several properties at once.
void set_local_styles(lv_obj_t* obj, std::initializer_list<StyleValue> values,
                      lv_style_selector_t selector);

/// lv_label_set_long_mode() and then lv_label_set_text() with a text that is not null, with one
/// refresh of the label for both: for a label that is being filled in.
void set_label_text(lv_obj_t* label, lv_label_long_mode_t mode, const char* text);

/// lv_obj_send_event() of a code that the caller names: the event runs only the class handlers of
/// that code. One for each code that lv_event_code_t lists but LV_EVENT_ALL, LV_EVENT_CREATE and
/// LV_EVENT_REFR_READY.
template <lv_event_code_t Code>
lv_result_t send_event(lv_obj_t* obj, void* param);

}  // namespace gfx
