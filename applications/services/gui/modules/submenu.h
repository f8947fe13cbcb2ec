/// A list of texts. Up moves to the next row and Down to the one before.
#pragma once

#include "applications/services/gui/widget.h"

struct Submenu;

extern const lv_obj_class_t submenu_lvgl_class;
extern const lv_obj_class_t submenu_item_lvgl_class;
extern const lv_obj_class_t submenu_cursor_lvgl_class;

/// Called for Ok and Start, on the GUI thread and under the UI lock.
using SubmenuItemCallback = void (*)(uint32_t index, void* context);

Submenu* submenu_alloc(Widget* parent);
void submenu_free(Submenu* submenu);
Widget* submenu_get_base(Submenu* submenu);

/// `auxiliary_text`, which stands at the right, and `callback` may be null.
void submenu_add_item(Submenu* submenu, const char* primary_text, const char* auxiliary_text,
                      uint32_t index, SubmenuItemCallback callback, void* context);

/// Selects the first row that was added with this index, if there is one.
void submenu_set_selected_item_index(Submenu* submenu, uint32_t index);
/// The index that the selected row was added with; `UINT32_MAX` without rows.
uint32_t submenu_get_selected_item_index(Submenu* submenu);
