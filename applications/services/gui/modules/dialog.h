/// A question with two options, of which the first has the focus. Texts are copied.
#pragma once

#include "applications/services/gui/widget.h"

struct Dialog;

extern const lv_obj_class_t dialog_lvgl_class;
extern const lv_obj_class_t dialog_text_lvgl_class;
extern const lv_obj_class_t dialog_text_sub_lvgl_class;
extern const lv_obj_class_t dialog_option_lvgl_class;
extern const lv_obj_class_t dialog_cursor_lvgl_class;

/// Called for Ok and Start, on the GUI thread and under the UI lock.
using DialogCallback = void (*)(uint8_t index, void* context);

Dialog* dialog_alloc(Widget* parent);
void dialog_free(Dialog* dialog);
Widget* dialog_get_base(Dialog* dialog);

void dialog_set_text(Dialog* dialog, const char* text);

/// Null hides these two.
void dialog_set_text_sub(Dialog* dialog, const char* text);
void dialog_set_icon(Dialog* dialog, const char* source);

void dialog_set_options(Dialog* dialog, const char* text_0, const char* text_1);

/// The colour of each option while it has the focus.
void dialog_set_option_colors(Dialog* dialog, Color color_0, Color color_1);

void dialog_select_option(Dialog* dialog, uint8_t index);
void dialog_set_callback(Dialog* dialog, DialogCallback callback, void* context);
