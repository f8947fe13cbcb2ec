/// The look of each display. A theme styles an object by its own class, before its constructor.
#pragma once

#include "lib/graphics/lvgl.h"

/// Both wait for the font registry, and what they make lasts for ever.
lv_theme_t* lv_theme_front_alloc(lv_display_t* display);
lv_theme_t* lv_theme_back_alloc(lv_display_t* display);

/// Labels that the themes style as cursors, for the apps' own views.
extern const lv_obj_class_t theme_picker_arrow_lvgl_class;
extern const lv_obj_class_t wifi_info_arrow_lvgl_class;
