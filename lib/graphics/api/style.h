/// Styles and themes.
///
/// A property comes from the style for the highest state that the object is in; among equals from
/// the object's local style, then from the style added last. Text properties that an object lacks
/// come from its parent. Pointer values are kept, not copied.
#pragma once

#include <cstdint>
#include <type_traits>

#include "lib/graphics/api/anim.h"
#include "lib/graphics/api/draw.h"
#include "lib/graphics/api/layout.h"
#include "lib/graphics/api/object.h"
#include "lib/graphics/api/types.h"

/// Every property: its name, its id in LVGL, the name of its functions, its type and default, and
/// what a change of it affects. Each row yields
///
///     void lv_style_set_NAME(lv_style_t* style, TYPE value);
///     void lv_obj_set_style_NAME(lv_obj_t* obj, TYPE value, lv_style_selector_t selector);
///     TYPE lv_obj_get_style_NAME(const lv_obj_t* obj, lv_part_t part);
///
/// The library stores `length` and the outline's colour and opacity for those who draw scrollbars
/// of their own; it draws no outlines.
// clang-format off
#define LV_STYLE_PROPERTIES(ROW) \
    ROW(WIDTH, 1, width, int32_t, 0, Layout) \
    ROW(MIN_WIDTH, 4, min_width, int32_t, 0, Layout) \
    ROW(MAX_WIDTH, 5, max_width, int32_t, LV_COORD_MAX, Layout) \
    ROW(HEIGHT, 2, height, int32_t, 0, Layout) \
    ROW(MIN_HEIGHT, 6, min_height, int32_t, 0, Layout) \
    ROW(MAX_HEIGHT, 7, max_height, int32_t, LV_COORD_MAX, Layout) \
    ROW(LENGTH, 3, length, int32_t, 0, Look) \
    ROW(X, 8, x, int32_t, 0, Position) \
    ROW(Y, 9, y, int32_t, 0, Position) \
    ROW(ALIGN, 10, align, lv_align_t, 0, Position) \
    ROW(TRANSLATE_X, 108, translate_x, int32_t, 0, Position) \
    ROW(TRANSLATE_Y, 109, translate_y, int32_t, 0, Position) \
    ROW(PAD_TOP, 16, pad_top, int32_t, 0, Layout) \
    ROW(PAD_BOTTOM, 17, pad_bottom, int32_t, 0, Layout) \
    ROW(PAD_LEFT, 18, pad_left, int32_t, 0, Layout) \
    ROW(PAD_RIGHT, 19, pad_right, int32_t, 0, Layout) \
    ROW(PAD_ROW, 20, pad_row, int32_t, 0, Layout) \
    ROW(PAD_COLUMN, 21, pad_column, int32_t, 0, Layout) \
    ROW(MARGIN_TOP, 24, margin_top, int32_t, 0, Layout) \
    ROW(MARGIN_BOTTOM, 25, margin_bottom, int32_t, 0, Layout) \
    ROW(MARGIN_LEFT, 26, margin_left, int32_t, 0, Layout) \
    ROW(MARGIN_RIGHT, 27, margin_right, int32_t, 0, Layout) \
    ROW(BG_COLOR, 28, bg_color, lv_color_t, 0xFFFFFF, Look) \
    ROW(BG_OPA, 29, bg_opa, lv_opa_t, 0, Look) \
    ROW(BG_GRAD_COLOR, 35, bg_grad_color, lv_color_t, 0, Look) \
    ROW(BG_GRAD_DIR, 32, bg_grad_dir, lv_grad_dir_t, 0, Look) \
    ROW(BG_MAIN_STOP, 33, bg_main_stop, int32_t, 0, Look) \
    ROW(BG_GRAD_STOP, 34, bg_grad_stop, int32_t, 255, Look) \
    ROW(BG_MAIN_OPA, 36, bg_main_opa, lv_opa_t, 255, Look) \
    ROW(BG_GRAD_OPA, 37, bg_grad_opa, lv_opa_t, 255, Look) \
    ROW(BG_GRAD, 38, bg_grad, const lv_grad_dsc_t*, 0, Look) \
    ROW(BORDER_COLOR, 49, border_color, lv_color_t, 0, Look) \
    ROW(BORDER_OPA, 50, border_opa, lv_opa_t, 255, Look) \
    ROW(BORDER_WIDTH, 48, border_width, int32_t, 0, Layout) \
    ROW(BORDER_SIDE, 52, border_side, lv_border_side_t, LV_BORDER_SIDE_FULL, Layout) \
    ROW(OUTLINE_COLOR, 57, outline_color, lv_color_t, 0, Look) \
    ROW(OUTLINE_OPA, 58, outline_opa, lv_opa_t, 255, Look) \
    ROW(IMAGE_OPA, 68, image_opa, lv_opa_t, 255, Look) \
    ROW(IMAGE_RECOLOR, 69, image_recolor, lv_color_t, 0, Look) \
    ROW(IMAGE_RECOLOR_OPA, 70, image_recolor_opa, lv_opa_t, 0, Look) \
    ROW(TEXT_COLOR, 88, text_color, lv_color_t, 0, TextLook) \
    ROW(TEXT_OPA, 89, text_opa, lv_opa_t, 255, TextLook) \
    ROW(TEXT_FONT, 90, text_font, const lv_font_t*, 0, TextLayout) \
    ROW(TEXT_LETTER_SPACE, 91, text_letter_space, int32_t, 0, TextLayout) \
    ROW(TEXT_LINE_SPACE, 92, text_line_space, int32_t, 0, TextLayout) \
    ROW(TEXT_ALIGN, 94, text_align, lv_text_align_t, 0, TextLook) \
    ROW(RADIUS, 12, radius, int32_t, 0, Look) \
    ROW(CLIP_CORNER, 45, clip_corner, bool, 0, Look) \
    ROW(OPA, 98, opa, lv_opa_t, 255, Look) \
    ROW(BLEND_MODE, 105, blend_mode, lv_blend_mode_t, 0, Look) \
    ROW(ANIM, 102, anim, const lv_anim_t*, 0, Look) \
    ROW(ANIM_DURATION, 103, anim_duration, uint32_t, 0, Look) \
    ROW(LAYOUT, 22, layout, uint16_t, 0, Layout) \
    ROW(FLEX_FLOW, 122, flex_flow, lv_flex_flow_t, 0, Layout) \
    ROW(FLEX_MAIN_PLACE, 123, flex_main_place, lv_flex_align_t, 0, Layout) \
    ROW(FLEX_CROSS_PLACE, 124, flex_cross_place, lv_flex_align_t, 0, Layout) \
    ROW(FLEX_TRACK_PLACE, 125, flex_track_place, lv_flex_align_t, 0, Layout) \
    ROW(FLEX_GROW, 126, flex_grow, uint8_t, 0, Layout)
// clang-format on

/// A property's id. The ids are LVGL's, and sparse; LV_STYLE_PROP_ANY stands for all of them.
using lv_style_prop_t = uint8_t;
enum : lv_style_prop_t {
#define LV_STYLE_ID(id, lvgl_id, ...) LV_STYLE_##id = lvgl_id,
    LV_STYLE_PROPERTIES(LV_STYLE_ID)
#undef LV_STYLE_ID
        LV_STYLE_PROP_ANY = 0xFF,
};

/// A part, or-ed with states.
using lv_style_selector_t = uint32_t;

/// The member that a property's type says.
union lv_style_value_t {
    int32_t num;  ///< Numbers, enumerations and flags.
    const void* ptr;
    lv_color_t color;
};

/// All zeroes is an empty style.
struct lv_style_t {
    uint64_t present;          ///< One bit for each property, in the order of the table above.
    lv_style_value_t* values;  ///< Those that are present, in that order.
};

void lv_style_init(lv_style_t* style);
/// Frees the style's memory and leaves it empty.
void lv_style_reset(lv_style_t* style);
/// Objects that have the style already need lv_obj_refresh_style() afterwards.
void lv_style_set_prop(lv_style_t* style, lv_style_prop_t prop, lv_style_value_t value);

/// `style` is kept, and must outlive its use.
void lv_obj_add_style(lv_obj_t* obj, const lv_style_t* style, lv_style_selector_t selector);
/// A null `style`, LV_PART_ANY and LV_STATE_ANY match all, local styles included.
void lv_obj_remove_style(lv_obj_t* obj, const lv_style_t* style, lv_style_selector_t selector);
/// Also forgets the size and position, which are local styles.
void lv_obj_remove_style_all(lv_obj_t* obj);
void lv_obj_refresh_style(lv_obj_t* obj, lv_part_t part, lv_style_prop_t prop);

lv_style_value_t lv_obj_get_style_prop(const lv_obj_t* obj, lv_part_t part, lv_style_prop_t prop);
void lv_obj_set_local_style_prop(lv_obj_t* obj, lv_style_prop_t prop, lv_style_value_t value,
                                 lv_style_selector_t selector);

namespace gfx {

template <typename T>
lv_style_value_t to_style_value(T value) {
    lv_style_value_t result{};
    if constexpr (std::is_same_v<T, lv_color_t>) {
        result.color = value;
    } else if constexpr (std::is_pointer_v<T>) {
        result.ptr = value;
    } else {
        result.num = static_cast<int32_t>(value);
    }
    return result;
}

template <typename T>
T from_style_value(lv_style_value_t value) {
    if constexpr (std::is_same_v<T, lv_color_t>) {
        return value.color;
    } else if constexpr (std::is_pointer_v<T>) {
        return static_cast<T>(value.ptr);
    } else {
        return static_cast<T>(value.num);
    }
}

}  // namespace gfx

#define LV_STYLE_ACCESSORS(id, lvgl_id, name, Type, ...)                                           \
    inline void lv_style_set_##name(lv_style_t* style, Type value) {                               \
        lv_style_set_prop(style, LV_STYLE_##id, gfx::to_style_value(value));                       \
    }                                                                                              \
    inline void lv_obj_set_style_##name(lv_obj_t* obj, Type value, lv_style_selector_t selector) { \
        lv_obj_set_local_style_prop(obj, LV_STYLE_##id, gfx::to_style_value(value), selector);     \
    }                                                                                              \
    inline Type lv_obj_get_style_##name(const lv_obj_t* obj, lv_part_t part) {                     \
        return gfx::from_style_value<Type>(lv_obj_get_style_prop(obj, part, LV_STYLE_##id));       \
    }
LV_STYLE_PROPERTIES(LV_STYLE_ACCESSORS)
#undef LV_STYLE_ACCESSORS

/// One value for two properties, with the same two setters as a property has.
#define LV_STYLE_PAIR(name, first, second)                              \
    inline void lv_style_set_##name(lv_style_t* style, int32_t value) { \
        lv_style_set_##first(style, value);                             \
        lv_style_set_##second(style, value);                            \
    }                                                                   \
    inline void lv_obj_set_style_##name(lv_obj_t* obj, int32_t value,   \
                                        lv_style_selector_t selector) { \
        lv_obj_set_style_##first(obj, value, selector);                 \
        lv_obj_set_style_##second(obj, value, selector);                \
    }
// clang-format off
LV_STYLE_PAIR(pad_hor, pad_left, pad_right)
LV_STYLE_PAIR(pad_ver, pad_top, pad_bottom)
LV_STYLE_PAIR(pad_all, pad_hor, pad_ver)
LV_STYLE_PAIR(pad_gap, pad_row, pad_column)
LV_STYLE_PAIR(margin_hor, margin_left, margin_right)
LV_STYLE_PAIR(margin_ver, margin_top, margin_bottom)
LV_STYLE_PAIR(margin_all, margin_hor, margin_ver)
#undef LV_STYLE_PAIR
// clang-format on

/// The padding of that side, plus the border's width if the side has a border.
int32_t lv_obj_get_style_space_left(const lv_obj_t* obj, lv_part_t part);
int32_t lv_obj_get_style_space_right(const lv_obj_t* obj, lv_part_t part);
int32_t lv_obj_get_style_space_top(const lv_obj_t* obj, lv_part_t part);
int32_t lv_obj_get_style_space_bottom(const lv_obj_t* obj, lv_part_t part);

/// Fill a descriptor from a part's styles, faded by the opacity of the object and its ancestors.
void lv_obj_init_draw_rect_dsc(lv_obj_t* obj, lv_part_t part, lv_draw_rect_dsc_t* dsc);
void lv_obj_init_draw_label_dsc(lv_obj_t* obj, lv_part_t part, lv_draw_label_dsc_t* dsc);
void lv_obj_init_draw_image_dsc(lv_obj_t* obj, lv_part_t part, lv_draw_image_dsc_t* dsc);

// ---- Themes ----

/// Adds styles to a new object, before its constructors run.
using lv_theme_apply_cb_t = void (*)(lv_theme_t* theme, lv_obj_t* obj);

struct _lv_theme_t {
    LV_PRIVATE_FIELDS
    lv_theme_apply_cb_t apply_cb;
    lv_theme_t* parent;  ///< Applied first.
    void* user_data;
    lv_display_t* disp;
    lv_color_t color_primary;
    lv_color_t color_secondary;
    const lv_font_t* font_small;
    const lv_font_t* font_normal;
    const lv_font_t* font_large;
    uint32_t flags;
};

/// Replaces all of the object's styles with those of its display's theme.
void lv_theme_apply(lv_obj_t* obj);
/// The fonts of the theme of the object's display; the default font when there is none.
const lv_font_t* lv_theme_get_font_small(lv_obj_t* obj);
const lv_font_t* lv_theme_get_font_normal(lv_obj_t* obj);
const lv_font_t* lv_theme_get_font_large(lv_obj_t* obj);
