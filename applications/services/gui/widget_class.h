/// How a view is written: as a C++ class, from which `widget_class` makes the library's record.
///
///     struct Badge : Widget {
///         Badge() { lv_obj_center(text); }
///         bool on_input(const InputEvent& event);
///         void style_back() { font.apply(text, kFontBold10); }
///
///         Font font;
///         lv_obj_t* text = lv_label_create(this);
///     };
///
///     constinit const lv_obj_class_t badge_lvgl_class =
///         widget_class<Badge>({.name = "widget-badge", .height_def = LV_SIZE_CONTENT});
///
///     Badge* badge_alloc(Widget* parent) {
///         return widget_create<Badge>(badge_lvgl_class, parent);
///     }
///
/// The constructor runs on a themed object, and the destructor once the children are gone. A view
/// may derive from another, whose record is then its `.base_class`; nothing may be virtual. These
/// members are optional, and are found if they are public:
///
/// - `bool on_input(const InputEvent&)`: true consumes the key. Not inherited.
/// - `void style_front()` and `void style_back()`: after the constructor. Each hides the base's,
///   but may call it.
/// - `bool draw_thumb(lv_layer_t*, const lv_area_t& track)`: false asks for the default thumb.
/// - `using Events = gfx::EventCodes<...>` with `template <lv_event_code_t Code> void
///   on_event(lv_event_t*)`: the view's handler of each of those codes, after the base's. Not
///   while the constructor runs. Each code's is a function of its own (`if constexpr` on `Code`),
///   so that the stack check follows an event to the handlers of its code alone.
///
/// An inner part that has state derives from `Part` and names its library class as `.base_class`.
/// One that is there only for the themes to tell apart needs no type, just a record:
///
///     constinit const lv_obj_class_t badge_text_lvgl_class = {.base_class = &lv_label_class,
///                                                             .name = "badge-text"};
#pragma once

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>

#include "applications/services/gui/gui.h"
#include "lib/daxo/owned.h"
#include "lib/graphics/extensions.h"
#include "lib/graphics/lvgl.h"

using WidgetInputCallback = bool (*)(Widget* widget, const InputEvent* event);
using WidgetStyleCallback = void (*)(const lv_obj_class_t* class_p, Widget* widget);
using WidgetDrawScrollbarThumbCallback = bool (*)(lv_obj_t* obj, lv_layer_t* layer,
                                                  const lv_area_t* track_area);

/// The user data of a widget class's record.
struct WidgetClassData {
    WidgetInputCallback input_callback;
    WidgetStyleCallback style_callbacks[GuiDisplayIdMax];
    WidgetDrawScrollbarThumbCallback draw_scrollbar_thumb;
};

/// Null for a class that has none.
inline const WidgetClassData* widget_class_data(const lv_obj_class_t* class_p) {
    return static_cast<const WidgetClassData*>(class_p->user_data);
}

namespace widget_detail {

/// The library's fields are alive before a part's constructor and after its destructor, when C++
/// takes the memory to hold nothing. They cross both moments in here, guarded by the UI lock.
extern std::byte in_transit[sizeof(lv_qrcode_t)];

template <typename Instance>
void send_off(const Instance& fields) {
    static_assert(sizeof(Instance) <= sizeof(in_transit));
    memcpy(in_transit, &fields, sizeof(Instance));
}

template <typename Instance>
Instance take_back() {
    Instance fields;
    memcpy(&fields, in_transit, sizeof(Instance));
    return fields;
}

}  // namespace widget_detail

/// A C++ object in the place of a library object (`lv_obj_t`, `lv_label_t`, ...).
template <typename Instance = lv_obj_t>
struct Part : Instance {
    using LibraryInstance = Instance;

    Part() : Instance(widget_detail::take_back<Instance>()) {}
    Part(const Part&) = delete;
    Part& operator=(const Part&) = delete;
    ~Part() { widget_detail::send_off<Instance>(*this); }
};

struct Widget : Part<> {
    Widget();

    bool is_scrollbar_enabled = false;
};

/// Stops the system on null. For the handles and texts that a view's functions are given.
template <typename T>
T* required(T* pointer) {
    daxo_check(pointer);
    return pointer;
}

/// The view or part that `obj` is known to be.
template <typename T>
T* widget_cast(lv_obj_t* obj) {
    return reinterpret_cast<T*>(obj);
}

/// Null unless `obj` is of the widget class or one derived from it.
Widget* as_widget(lv_obj_t* obj);

/// Offers a key to every child that is a widget, oldest first. True when any consumed it.
bool widget_input_children(lv_obj_t* parent, const InputEvent* event);

/// Makes a view or a part as the last child of `parent`.
template <typename T = lv_obj_t>
T* widget_create(const lv_obj_class_t& class_p, lv_obj_t* parent) {
    lv_obj_t* obj = lv_obj_class_create_obj(&class_p, required(parent));
    lv_obj_class_init_obj(obj);
    return widget_cast<T>(obj);
}

using OwnedTimer = daxo::Owned<lv_timer_t, lv_timer_delete>;

/// A running library timer that calls `(owner->*Method)()` under the UI lock.
template <auto Method, typename T>
OwnedTimer make_timer(T* owner, daxo::Milliseconds period) {
    const auto call = [](lv_timer_t* timer) {
        (static_cast<T*>(lv_timer_get_user_data(timer))->*Method)();
    };
    return OwnedTimer{lv_timer_create(call, period.count(), owner)};
}

/// Where the object lies on the screen, as of the last layout pass.
inline lv_area_t coords_of(const lv_obj_t* obj) {
    lv_area_t area;
    lv_obj_get_coords(obj, &area);
    return area;
}

/// 0xRRGGBB, for constants: the library's lv_color_hex() is no constant expression.
constexpr lv_color_t rgb_color(uint32_t rgb) {
    return {.blue = uint8_t(rgb), .green = uint8_t(rgb >> 8), .red = uint8_t(rgb >> 16)};
}

/// Without its alpha.
constexpr lv_color_t to_lv_color(Color color) {
    return {.blue = color.b, .green = color.g, .red = color.r};
}

/// The colour and, from its alpha, the opacity of the object's text.
void set_text_color(lv_obj_t* obj, Color color);

namespace widget_detail {

/// Set from the end of the C++ constructor to the start of the destructor.
inline constexpr lv_obj_flag_t kConstructed = LV_OBJ_FLAG_WIDGET_1;

/// The library constructs level by level and C++ all at once, so only the last level does it.
bool is_last_constructor(const lv_obj_class_t* own, const lv_obj_class_t* level);

/// Runs the display's style callback of the nearest of `level` and its bases that has one.
void style_from(const lv_obj_class_t* level, Widget* widget);

/// The C++ constructor, apart from the class that the library hands the level: what it makes is
/// of the classes that its own code names, which the stack check reads.
template <typename T>
[[gnu::noinline]] void build(lv_obj_t* obj) {
    send_off(*widget_cast<typename T::LibraryInstance>(obj));
    new (obj) T();
    lv_obj_add_flag(obj, kConstructed);
}

template <typename T>
void construct(const lv_obj_class_t* own, lv_obj_t* obj) {
    if (!is_last_constructor(own, lv_obj_get_class(obj))) return;
    build<T>(obj);
    // The theme has styled the object before its constructors; the view's own styling comes last.
    if constexpr (std::is_base_of_v<Widget, T>) style_from(own, widget_cast<Widget>(obj));
}

template <typename T>
void destruct(const lv_obj_class_t*, lv_obj_t* obj) {
    if (!lv_obj_has_flag(obj, kConstructed)) return;
    lv_obj_remove_flag(obj, kConstructed);
    widget_cast<T>(obj)->~T();
    new (obj) auto(take_back<typename T::LibraryInstance>());
}

template <typename T>
struct Events {
    using Codes = typename T::Events;
    template <lv_event_code_t Code>
    static void on(const lv_obj_class_t*, lv_event_t* event) {
        lv_obj_t* obj = lv_event_get_current_target_obj(event);
        if (lv_obj_has_flag(obj, kConstructed)) widget_cast<T>(obj)->template on_event<Code>(event);
    }
};

template <typename Member, typename Class>
Class* class_of(Member Class::*);

/// Whether `T` declares the member itself, and does not merely inherit it.
template <typename T, auto Member>
concept Declares = std::is_same_v<decltype(class_of(Member)), T*>;

template <typename T>
constexpr WidgetClassData make_class_data() {
    WidgetClassData data{};
    if constexpr (requires { requires Declares<T, &T::on_input>; }) {
        data.input_callback = [](Widget* widget, const InputEvent* event) -> bool {
            return static_cast<T*>(widget)->on_input(*event);
        };
    }
    if constexpr (requires { requires Declares<T, &T::style_front>; }) {
        data.style_callbacks[GuiDisplayIdFront] = [](const lv_obj_class_t*, Widget* widget) {
            static_cast<T*>(widget)->style_front();
        };
    }
    if constexpr (requires { requires Declares<T, &T::style_back>; }) {
        data.style_callbacks[GuiDisplayIdBack] = [](const lv_obj_class_t*, Widget* widget) {
            static_cast<T*>(widget)->style_back();
        };
    }
    if constexpr (requires { requires Declares<T, &T::draw_thumb>; }) {
        data.draw_scrollbar_thumb = [](lv_obj_t* obj, lv_layer_t* layer, const lv_area_t* track) {
            return widget_cast<T>(obj)->draw_thumb(layer, *track);
        };
    }
    return data;
}

template <typename T>
inline constexpr WidgetClassData kClassData = make_class_data<T>();

}  // namespace widget_detail

/// Completes `record`, which gives the name and whatever it needs of the base class (by default the
/// widget's), the default size (by default the base's) and `theme_inheritable`.
template <typename T>
consteval lv_obj_class_t widget_class(lv_obj_class_t record) {
    using namespace widget_detail;
    static_assert(!std::is_polymorphic_v<T>, "the library's fields must come first");

    record.constructor_cb = construct<T>;
    record.destructor_cb = destruct<T>;
    record.instance_size = sizeof(T);
    if constexpr (requires { requires Declares<T, &T::template on_event<LV_EVENT_ALL>>; }) {
        record = gfx::with_events<Events<T>>(record);
    }
    if constexpr (std::is_base_of_v<Widget, T>) {
        // Under UBSan, GCC will not compare an object's address with null at compile time.
        if (__builtin_constant_p(record.base_class == nullptr) && record.base_class == nullptr) {
            record.base_class = &widget_lvgl_class;
        }
        record.user_data = const_cast<WidgetClassData*>(&kClassData<T>);
    }
    return record;
}
