/// Asks for the Start key: every three seconds a wave of light runs down and nudges a widget.
///
/// It consumes the Press and Release of Start, and holds the widget down between them.
#pragma once

#include "applications/services/gui/widget.h"

struct PromptOverlay;

extern const lv_obj_class_t prompt_overlay_lvgl_class;

/// Called a second after each wave has begun, on the GUI thread and under the UI lock.
using PromptOverlayCallback = void (*)(void* context);

PromptOverlay* prompt_overlay_alloc(Widget* parent);
void prompt_overlay_free(PromptOverlay* overlay);
Widget* prompt_overlay_get_base(PromptOverlay* overlay);

/// The widget to nudge. Free both under one hold of the UI lock, or the overlay first.
void prompt_overlay_set_animation_target(PromptOverlay* overlay, Widget* target);

void prompt_overlay_set_callback(PromptOverlay* overlay, PromptOverlayCallback callback,
                                 void* context);
