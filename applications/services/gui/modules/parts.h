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

/// Has a label's present text go round and round at reading speed, if it is too long.
void scroll_text(lv_obj_t* label);

/// Over the full height of `obj`, fades the last ten columns before `end_x` to black.
void draw_fade_before(lv_layer_t* layer, const lv_obj_t* obj, int32_t end_x);
