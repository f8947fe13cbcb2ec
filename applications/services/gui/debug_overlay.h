#pragma once

#include "lib/graphics/lvgl.h"

/// From now on, outlines every visible object of the screen that `root` is on.
void debug_overlay_add(lv_obj_t* root);
