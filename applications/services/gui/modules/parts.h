/// What the lists and the composite views do to the library objects that they are made of.
#pragma once

#include "lib/graphics/lvgl.h"

inline constexpr char kCursorText[] = "▶";
inline constexpr char kLeftArrowText[] = "‹";
inline constexpr char kRightArrowText[] = "›";

/// A row that does not scroll, with its items centred across.
void make_flex_row(lv_obj_t* obj);

/// A plain object as large as its content, which leaves its children the parent's text style.
/// `class_p`, if given, derives from the plain object and names the part for the themes.
lv_obj_t* make_box(lv_obj_t* parent, lv_flex_flow_t flow,
                   const lv_obj_class_t* class_p = &lv_obj_class);

/// Null empties and hides the label.
void show_text(lv_obj_t* label, const char* text);

/// The same, with the lines of a wrapping label broken at spaces only, so that a name such as
/// "settings_menu" stays whole: the label itself would also break after "_" or "-". A word wider
/// than the label is still broken.
void show_text_wrapped_at_spaces(lv_obj_t* label, const char* text);

/// Null empties and hides the image. A source that cannot be loaded shows as a crossed box.
void show_image(lv_obj_t* image, const void* source);

/// The `anim` style of a text that scrolls round and round: the wait before its first round and the
/// wait before each further one.
template <uint32_t FirstWaitMs, uint32_t RoundWaitMs>
const lv_anim_t* text_scroll_waits() {
    static const lv_anim_t waits = [] {
        lv_anim_t anim;
        lv_anim_init(&anim);
        lv_anim_set_delay(&anim, FirstWaitMs);
        lv_anim_set_repeat_delay(&anim, RoundWaitMs);
        lv_anim_set_repeat_count(&anim, LV_ANIM_REPEAT_INFINITE);
        return anim;
    }();
    return &waits;
}

/// Has a label's present text go round and round at reading speed, if it is too long.
void scroll_text(lv_obj_t* label);

/// The width of the fade that `draw_fade_before` draws.
inline constexpr int32_t kFadeWidthPx = 10;

/// Over the full height of `obj`, fades the last ten columns before `end_x` to black.
void draw_fade_before(lv_layer_t* layer, const lv_obj_t* obj, int32_t end_x);
