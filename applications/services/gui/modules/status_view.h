/// An icon with a message and a line of detail, each hidden while it is null. Texts are copied.
#pragma once

#include "applications/services/gui/widget.h"

struct StatusView;

extern const lv_obj_class_t status_view_lvgl_class;

StatusView* status_view_alloc(Widget* parent);
void status_view_free(StatusView* view);
Widget* status_view_get_base(StatusView* view);

/// The path of an ".anim" file, which loops; or else the path or descriptor of an image.
void status_view_set_icon(StatusView* view, const void* source, bool is_animated);

void status_view_set_primary_text(StatusView* view, const char* text);
void status_view_set_auxiliary_text(StatusView* view, const char* text);
