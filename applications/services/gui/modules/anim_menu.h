/// A menu that is an animation: it loops the section "item-N" for the selected option, and plays
/// "transition-N-to-M" on the way to another.
#pragma once

#include <cstddef>

#include "applications/services/gui/widget.h"

struct AnimMenu;

extern const lv_obj_class_t anim_menu_lvgl_class;

/// Called for Ok and Start, on the GUI thread and under the UI lock.
using AnimMenuCallback = void (*)(uint32_t index, void* context);

AnimMenu* anim_menu_alloc(Widget* parent);
void anim_menu_free(AnimMenu* menu);
Widget* anim_menu_get_base(AnimMenu* menu);

/// Shows option 0. False when the file or its section "item-0" is missing.
bool anim_menu_set_source(AnimMenu* menu, const char* path, size_t option_count);
void anim_menu_set_callback(AnimMenu* menu, AnimMenuCallback callback, void* context);
