/// A settings row that leads somewhere: Ok and Start call its callback. Texts are copied.
#pragma once

#include "applications/services/gui/modules/smenu/smenu_item.h"

struct SMenuItemSimple;

extern const lv_obj_class_t smenu_item_simple_lvgl_class;

SMenuItemSimple* smenu_item_simple_alloc(Widget* parent);
SMenuItem* smenu_item_simple_get_base(SMenuItemSimple* item);

void smenu_item_simple_set_primary_text(SMenuItemSimple* item, const char* text);

/// Null hides it.
void smenu_item_simple_set_auxiliary_text(SMenuItemSimple* item, const char* auxiliary_text);
