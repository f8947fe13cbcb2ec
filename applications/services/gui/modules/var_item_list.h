/// A list of values that are edited in place: Ok begins, Up and Down change, Ok or Back ends.
///
/// Rows belong to the list and start at their minimum. Texts are copied; suffixes and callbacks may
/// be null. A range that is inverted or no multiple of its step stops the system.
#pragma once

#include "applications/services/gui/widget.h"

struct VarItemList;

extern const lv_obj_class_t var_item_list_lvgl_class;
extern const lv_obj_class_t var_item_lvgl_class;
extern const lv_obj_class_t var_item_editor_lvgl_class;
extern const lv_obj_class_t var_item_cursor_lvgl_class;
extern const lv_obj_class_t var_item_arrow_lvgl_class;

struct VarItem;

enum VarItemFlag : uint32_t {
    VarItemFlagMinIsInf = 1 << 0,  ///< The minimum shows as "∞".
    VarItemFlagMaxIsInf = 1 << 1,
};

/// Called for each step and when Back ends the edit, on the GUI thread and under the UI lock.
using VarItemChangeCallback = void (*)(VarItem* item, void* context);

VarItemList* var_item_list_alloc(Widget* parent);
void var_item_list_free(VarItemList* list);
Widget* var_item_list_get_base(VarItemList* list);

VarItem* var_item_list_add_spinbox(VarItemList* list, const char* label, const char* suffix,
                                   int32_t min, int32_t max, uint32_t step,
                                   VarItemChangeCallback callback, void* context);

/// A duration in minutes.
VarItem* var_item_list_add_timebox(VarItemList* list, const char* label, int32_t min_mn,
                                   int32_t max_mn, uint32_t step_mn, VarItemChangeCallback callback,
                                   void* context);

/// The value is the position of the choice.
VarItem* var_item_list_add_selector(VarItemList* list, const char* label, const char* suffix,
                                    const char* const* choice_text, uint32_t choice_count,
                                    VarItemChangeCallback callback, void* context);

VarItem* var_item_list_add_switch(VarItemList* list, const char* label,
                                  VarItemChangeCallback callback, void* context);

/// Ends any other edit without its callback.
void var_item_list_enter_edit_mode(VarItemList* list, VarItem* item);

/// `apply_changes` calls the row's callback. False when no row was being edited.
bool var_item_list_exit_edit_mode(VarItemList* list, bool apply_changes);

/// A row that is hidden keeps its value, and the focus passes it by.
Widget* var_item_get_base(VarItem* item);

/// Clamps the value and rounds it down to a step, without a callback.
void var_item_set_value(VarItem* item, int32_t value);
int32_t var_item_get_value(const VarItem* item);

/// Any of `VarItemFlag`.
void var_item_set_flags(VarItem* item, uint32_t flags);

/// Ends the edit of any other row, without its callback.
void var_item_focus(VarItem* item);
