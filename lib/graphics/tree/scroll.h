#pragma once

#include "lib/graphics/lvgl.h"

namespace gfx {

void stop_scrolling(lv_obj_t* obj);
/// Scrolls back when the content no longer reaches the far edge.
void pull_back_scroll(lv_obj_t* obj);
void draw_scrollbars(lv_obj_t* obj, lv_layer_t* layer);
/// To be called when the size of the object's content may have changed.
void invalidate_scrollbars(lv_obj_t* obj);

}  // namespace gfx
