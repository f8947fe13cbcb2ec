/// A carousel of themes. Up and Down go round; Ok, Start and Back choose the one that is shown.
#pragma once

#include "applications/services/gui/widget.h"

struct ThemePicker;
struct ThemePickerModel;

extern const lv_obj_class_t theme_picker_lvgl_class;

/// Called on the GUI thread and under the UI lock.
using ThemePickerCallback = void (*)(uint32_t index, void* context);

ThemePicker* theme_picker_alloc(Widget* parent);
void theme_picker_free(ThemePicker* picker);
Widget* theme_picker_get_base(ThemePicker* picker);

/// The model is kept, not copied, and must hold a theme at the current index, which is 0 at first.
void theme_picker_set_model(ThemePicker* picker, const ThemePickerModel* model);

void theme_picker_set_callback(ThemePicker* picker, ThemePickerCallback callback, void* context);

/// After the model is set.
void theme_picker_set_current_item(ThemePicker* picker, uint32_t index);
