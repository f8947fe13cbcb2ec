/// A settings list whose rows are widgets that handle their own keys. A row joins the list by being
/// made with `smenu_get_base` as its parent.
#pragma once

#include <cstddef>

#include "applications/services/gui/modules/smenu/smenu_item.h"

struct SMenu;

extern const lv_obj_class_t smenu_lvgl_class;

SMenu* smenu_alloc(Widget* parent, bool is_cursor_enabled);
void smenu_free(SMenu* menu);
Widget* smenu_get_base(SMenu* menu);

/// Frees every row.
void smenu_reset(SMenu* menu);

/// A position without a row stops the system.
void smenu_set_selected_item_index(SMenu* menu, size_t index);

/// Null when the row's parent is no such list.
SMenu* smenu_get_from_item(SMenuItem* item);
