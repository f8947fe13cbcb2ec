/// The widget base's scrollbar, which shows when the widget scrolls and then fades away.
#pragma once

#include "applications/services/gui/widget_class.h"

void scrollbar_hide(Widget* widget);
void scrollbar_handle_event(Widget* widget, lv_event_t* event);

/// True for the keys that scroll.
bool scrollbar_handle_input(Widget* widget, const InputEvent& event);
