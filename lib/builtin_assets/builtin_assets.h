/// The fonts and images in flash, which can be shown when no volume is mounted.
/// assets/builtin/builtin_assets.cpp.py generates their definitions.
#pragma once

#include "lib/graphics/lvgl.h"

LV_FONT_DECLARE(lv_font_vesk_regular_5);
LV_FONT_DECLARE(lv_font_vesk_regular_9);

LV_IMAGE_DECLARE(I_error_front_8x8);
LV_IMAGE_DECLARE(I_error_back_11x11);

/// Stands where an image or an animation failed to load. One-bit indexed; the palette comes first.
LV_IMAGE_DECLARE(I_load_error_9x9);
