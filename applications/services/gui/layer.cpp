/*
 * Offers a key first to the widgets under both roots and then, if none took it, to the callbacks
 * from newest to oldest. Callbacks may change the list during that walk, so the position is kept
 * in a member that removal corrects.
 */
#include "applications/services/gui/layer.h"

#include <algorithm>

void GuiLayer::add_callback(GuiInputCallback callback, void* context) {
    daxo_check(std::ranges::find(listeners_, callback, &Listener::callback) == listeners_.end(),
               "Gui: Callback already registered");
    listeners_.push_back({callback, context});
}

void GuiLayer::remove_callback(GuiInputCallback callback) {
    const auto found = std::ranges::find(listeners_, callback, &Listener::callback);
    if (found == listeners_.end()) return;
    // Keeps the walk in step: with `waiting_` at 2, erasing index 0 moves the next listener to
    // index 0 and the count to 1. Erasing index 2, already called, leaves it.
    if (size_t(found - listeners_.begin()) < waiting_) --waiting_;
    listeners_.erase(found);
}

bool GuiLayer::offer(const InputEvent& event) {
    bool consumed = false;
    for (lv_obj_t* root : roots) consumed |= widget_input_children(root, &event);
    if (consumed) return true;

    // A callback may add and remove callbacks, itself included.
    for (waiting_ = listeners_.size(); waiting_ > 0;) {
        // A copy, since the callback may erase this element or make the vector reallocate. A
        // listener added now lands behind the position and misses this event.
        const Listener listener = listeners_[--waiting_];
        consumed |= listener.callback(&event, listener.context);
    }
    return consumed;
}

Widget* gui_layer_get_root_widget(GuiLayer* layer, GuiDisplayId display_id) {
    daxo_check(layer && display_id < GuiDisplayIdMax);
    return widget_cast<Widget>(layer->roots[display_id]);
}

void gui_layer_add_input_callback(GuiLayer* layer, GuiInputCallback callback, void* context) {
    required(layer)->add_callback(required(callback), context);
}

void gui_layer_remove_input_callback(GuiLayer* layer, GuiInputCallback callback) {
    required(layer)->remove_callback(required(callback));
}
