/// A list of rows with icons. Up moves to the next row and Down to the one before.
#pragma once

#include "applications/services/gui/widget.h"

struct Menu;

extern const lv_obj_class_t menu_lvgl_class;
extern const lv_obj_class_t menu_item_lvgl_class;
extern const lv_obj_class_t menu_icon_lvgl_class;
extern const lv_obj_class_t menu_icon_animated_lvgl_class;
extern const lv_obj_class_t menu_sublabel_lvgl_class;
extern const lv_obj_class_t menu_arrow_lvgl_class;

/// Called for Ok and Start, on the GUI thread and under the UI lock.
using MenuItemCallback = void (*)(uint32_t index, void* context);

Menu* menu_alloc(Widget* parent);
void menu_free(Menu* menu);
Widget* menu_get_base(Menu* menu);

/// A `sub_label` that is not null adds an arrow, even when it is empty. An icon that is an ".anim"
/// file plays while its row has the focus. `index` is only for the callback, which may be null.
void menu_add_item(Menu* menu, const char* label, const char* sub_label, const char* icon_source,
                   uint32_t index, MenuItemCallback callback, void* context);

/// These two count rows by position. Selecting one that is not there stops the system.
uint32_t menu_get_selected_item_index(const Menu* menu);
void menu_set_selected_item_index(Menu* menu, uint32_t index);
