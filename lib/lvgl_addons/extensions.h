/// What the views miss in the graphics library.
#pragma once

#include "lib/graphics/lvgl.h"

/// False when `obj` is not in the group.
bool lv_group_ext_get_index_by_obj(lv_group_t* group, lv_obj_t* obj, uint32_t* index);

/// Times the label's scrolling for its present text and font. The speed must not be 0.
void lv_label_ext_set_anim_speed(lv_obj_t* label, uint32_t px_per_min);

/// Limits the label's height to so many lines, at least one, of its present font.
void lv_label_ext_set_max_lines(lv_obj_t* label, uint32_t max_lines);
