/// What all rows of a settings list share.
#pragma once

#include "applications/services/gui/widget.h"

struct SMenuItem;

extern const lv_obj_class_t smenu_item_lvgl_class;

enum SMenuItemCursorState : uint8_t {
    SMenuItemCursorStateHidden,
    SMenuItemCursorStateTransparent,  ///< Keeps its room.
    SMenuItemCursorStateNormal,
};

/// Called on the GUI thread and under the UI lock. The row's widget can carry a context.
using SMenuItemCallback = void (*)(SMenuItem* item);

Widget* smenu_item_get_base(SMenuItem* item);

void smenu_item_set_callback(SMenuItem* item, SMenuItemCallback callback);
void smenu_item_set_cursor_state(SMenuItem* item, SMenuItemCursorState state);
