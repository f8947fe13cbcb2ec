/// One of the four layers, across both displays. Private to the service.
#pragma once

#include <array>
#include <vector>

#include "applications/services/gui/widget_class.h"

struct GuiLayer {
public:
    void add_callback(GuiInputCallback callback, void* context);
    void remove_callback(GuiInputCallback callback);

    /// Offers the key to all widgets and, if none consumes it, to all callbacks.
    bool offer(const InputEvent& event);

    std::array<lv_obj_t*, GuiDisplayIdMax> roots{};

private:
    struct Listener {
        GuiInputCallback callback;
        void* context;
    };

    /// Oldest first.
    std::vector<Listener> listeners_;
    /// While a key is offered, how many listeners have yet to get it.
    size_t waiting_ = 0;
};
