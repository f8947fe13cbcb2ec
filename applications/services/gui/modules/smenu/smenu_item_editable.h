/// A settings row with a value: Ok begins the edit, Up and Down change the value and call the
/// callback, Ok or Back ends it. The value starts at its minimum. Texts are copied.
#pragma once

#include "applications/services/gui/modules/smenu/smenu_item.h"

struct SMenuItemEditable;

extern const lv_obj_class_t smenu_item_editable_lvgl_class;

SMenuItemEditable* smenu_item_editable_switch_alloc(Widget* parent);

/// The keys go to the multiples of `step`, and to the range's ends. `suffix` may be null. An
/// inverted range or a step below 1 stops the system.
SMenuItemEditable* smenu_item_editable_spinbox_alloc(Widget* parent, const char* suffix,
                                                     int32_t min, int32_t max, int32_t step);

/// The value is the position of the choice, of which there must be at least one.
SMenuItemEditable* smenu_item_editable_selector_alloc(Widget* parent,
                                                      const char* const* choices_text,
                                                      int32_t choices_count);

SMenuItem* smenu_item_editable_get_base(SMenuItemEditable* item);

void smenu_item_editable_set_primary_text(SMenuItemEditable* item, const char* text);

/// Clamps the value, without a callback.
void smenu_item_editable_set_value(SMenuItemEditable* item, int32_t value);
int32_t smenu_item_editable_get_value(const SMenuItemEditable* item);
