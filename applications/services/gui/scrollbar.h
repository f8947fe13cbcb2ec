/// The widget base's scrollbar, which shows when the widget scrolls and then fades away.
#pragma once

#include "applications/services/gui/widget_class.h"

void scrollbar_hide(Widget* widget);
/// As the widget scrolls: shows the scroll bar, which fades away afterwards.
void scrollbar_show(Widget* widget);
/// After the widget's content was drawn.
void scrollbar_draw(Widget* widget, lv_layer_t* layer);

/// True for the keys that scroll.
bool scrollbar_handle_input(Widget* widget, const InputEvent& event);
