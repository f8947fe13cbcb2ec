/// What the front display shows, at twice the size, for the back display.
#pragma once

#include "applications/services/gui/widget.h"

struct DisplayMirror;

extern const lv_obj_class_t display_mirror_lvgl_class;

DisplayMirror* display_mirror_alloc(Widget* parent);
void display_mirror_free(DisplayMirror* mirror);
Widget* display_mirror_get_base(DisplayMirror* mirror);
