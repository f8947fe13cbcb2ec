/*
 * Frames an app's scenes: it builds a window on each display, turns key presses, list callbacks
 * and signals into queued events, and hands these to the current scene on the app's thread. A key
 * enters at on_input on the GUI thread, waits in a mailbox, and comes out of the loop in on_event
 * or on_back, which call the scene manager. Custom events carry an epoch, by which on_event tells
 * those of a scene that was left from those still wanted. The input handler and the key bindings
 * are read on the GUI thread, so they change under the UI lock.
 */
#include "applications/services/gui/scene_app.h"

#include <algorithm>

#include "applications/services/gui/widget_class.h"

namespace gui {

namespace {

/// A full queue is not waited on: the poster may hold a lock that the app's thread needs.
void log_dropped(const SceneAppLayout& layout, const char* text, const char* what, uint32_t event) {
    if (text) {
        DAXO_LOG_E(layout.tag, "%s", text);
    } else if (what) {
        DAXO_LOG_W(layout.tag, "%s dropped, to avoid a deadlock", what);
    } else {
        DAXO_LOG_W(layout.tag, "Event %lu dropped, to avoid a deadlock",
                   static_cast<unsigned long>(event));
    }
}

}  // namespace

SceneApp::SceneApp(const SceneAppLayout& layout, void* scene_context)
    : layout_(layout),
      backs_(loop_, daxo::bind<&SceneApp::on_back>(this), limit(layout.queues.back_limit)),
      events_(loop_, daxo::bind<&SceneApp::on_event>(this), limit(layout.queues.event_limit)) {
    prepare(scene_context);
}

// Signals go to the thread that runs the constructor, so the app must be made on its own thread,
// and destroyed there too.
void SceneApp::prepare(void* scene_context) {
    if (layout_.takes_signals) {
        daxo_thread_set_signal_callback(daxo_thread_get_current(), signal_thunk, this);
    }
    // Builds the scene objects at once, before start has made the windows: a scene's constructor
    // still finds front() and back_window() null.
    scenes_.reset(scene_manager_alloc(layout_.scenes.data(), layout_.scenes.size(), scene_context));
}

void SceneApp::start() {
    // The front window doubles as the mark that start has run, so a second call adds no second
    // input callback.
    if (windows_.windows[GuiDisplayIdFront]) return;
    const GuiLock lock{gui_};
    gui_layer_add_input_callback(gui_get_layer(gui_, layout_.layer),
                                 daxo::thunk<&SceneApp::on_input>, this);
    windows_ = scene_windows_alloc(layout_, gui_get_root(gui_, layout_.layer, GuiDisplayIdFront),
                                   gui_get_root(gui_, layout_.layer, GuiDisplayIdBack));
}

SceneWindows scene_windows_alloc(const SceneAppLayout& layout, Widget* front_root,
                                 Widget* back_root) {
    SceneWindows made;
    made.windows[GuiDisplayIdFront] = widget_alloc(front_root);
    if (const auto& look = layout.nav_bar) {
        made.back_container = flex_layout_alloc(back_root, FlexLayoutTypeColumn);
        if (look->spacing) flex_layout_set_spacing(made.back_container, look->spacing);
        made.nav_bar = nav_bar_alloc(flex_layout_get_base(made.back_container));
        Widget* bar = nav_bar_get_base(made.nav_bar);
        nav_bar_set_header_image(made.nav_bar, look->header_image);
        if (look->header_text) nav_bar_set_header_text(made.nav_bar, look->header_text);
        if (look->location) nav_bar_push_location(made.nav_bar, look->location);
        widget_set_height(bar, look->height);
        if (const auto& p = look->padding)
            widget_set_padding(bar, p->left, p->right, p->top, p->bottom);
        if (const auto& m = look->margin)
            widget_set_margin(bar, m->left, m->right, m->top, m->bottom);
        if (!look->is_visible) widget_set_visible(bar, false);
        made.windows[GuiDisplayIdBack] = widget_alloc(flex_layout_get_base(made.back_container));
        // The bar has a set height; the window grows into what is left of the column.
        flex_layout_set_child_widget_grow(made.back_container, made.windows[GuiDisplayIdBack], 1);
    } else {
        made.windows[GuiDisplayIdBack] = widget_alloc(back_root);
    }
    if (const auto& color = layout.window_color) {
        for (Widget* window : made.windows) widget_set_background_color(window, *color);
    }
    return made;
}

void scene_windows_free(const SceneWindows& windows) {
    widget_free(windows.windows[GuiDisplayIdFront]);
    // The bar and the back window were made inside the container and are released through it, not
    // one by one.
    if (windows.back_container) {
        flex_layout_free(windows.back_container);
    } else {
        widget_free(windows.windows[GuiDisplayIdBack]);
    }
}

SceneApp::~SceneApp() {
    // The scenes go first, as the exit callback of the current one may still use the windows. The
    // UI lock is not yet held, since scenes take it themselves.
    scenes_.reset();
    if (windows_.windows[GuiDisplayIdFront]) {
        const GuiLock lock{gui_};
        gui_layer_remove_input_callback(gui_get_layer(gui_, layout_.layer),
                                        daxo::thunk<&SceneApp::on_input>);
        scene_windows_free(windows_);
    }
    if (layout_.takes_signals) {
        daxo_thread_set_signal_callback(daxo_thread_get_current(), nullptr, nullptr);
    }
}

// Events

void SceneApp::send(uint32_t event) {
    post({event, scene_epoch(), 0});
}

void SceneApp::send_app(uint32_t event) {
    post({event, 0, 0});
}

void SceneApp::post(const Event& event) {
    if (!events_.post(event)) {
        log_dropped(layout_, layout_.queues.dropped_event, nullptr, event.event);
    }
}

void SceneApp::send_index(uint32_t index, void* app) {
    daxo_check(app);
    auto* self = static_cast<SceneApp*>(app);
    // With an index_limit of 3, the indexes 0 to 2 are sent and 3 is ignored.
    if (index < self->layout_.index_limit) self->send(index);
}

void SceneApp::send_option_index(uint8_t index, void* app) {
    send_index(index, app);
}

void SceneApp::set_input_handler(daxo::Callback<bool(const InputEvent*)> handler) {
    // on_input calls the handler under this lock, so once this returns on another thread, no call
    // of the old handler is still running.
    const GuiLock lock{gui_};
    input_ = handler;
}

void SceneApp::run_later(daxo::Milliseconds delay, daxo::Callback<void()> callback) {
    // There is one slot: a second call destroys the timer of the first, whose callback then never
    // runs.
    later_.emplace(loop_, callback).start(delay);
}

void SceneApp::back() {
    // In the events' queue Back is marked by its epoch alone; its event number 0 is not looked at.
    const bool is_posted = layout_.back_keeps_event_order ? events_.post({0, kBackEpoch, 0})
                                                          : backs_.post(InputKeyBack);
    if (!is_posted) log_dropped(layout_, layout_.queues.dropped_back, "Back", 0);
}

void SceneApp::take_back() {
    if (!scene_manager_handle_back_event(scenes_) && back_unhandled_) back_unhandled_();
}

void SceneApp::scene_left() {
    later_.reset();
    {
        // The keys are cleared before the epoch is raised. The other way round, a key pressed in
        // between would send the old scene's event with the new epoch, and the next scene would
        // get it.
        const GuiLock lock{gui_};
        keys_ = {};
    }
    ++epoch_;
}

/// On the GUI thread, under the UI lock.
bool SceneApp::on_input(const InputEvent* input) {
    if (input_ && input_(input)) return true;
    if (input->type == InputTypeShort && input->key == InputKeyBack) {
        back();
        return true;
    }
    // Only short presses match a binding. One for Back is never reached, because Back has returned
    // above.
    const auto binding = input->type == InputTypeShort
                             ? std::ranges::find(keys_, input->key, &KeyBinding::key)
                             : keys_.end();
    if (binding != keys_.end()) {
        send(binding->event);
        return true;
    }
    return layout_.takes_every_key;
}

void SceneApp::on_event(const Event& event) {
    if (event.epoch == kBackEpoch) return take_back();
    if (event.epoch == 0 && app_events_ && app_events_(event.event)) return;
    // An event sent in epoch 1 is dropped here once scene_left has raised the epoch to 2. Epoch 0
    // passes in any scene, after the app's own handler has declined it.
    if (event.epoch == 0 || event.epoch == epoch_) {
        event_value_ = event.value;
        scene_manager_handle_custom_event(scenes_, event.event);
    }
}

bool SceneApp::on_signal(uint32_t signal, void*) {
    switch (signal) {
    case DaxoSignalExit: stop(); return true;
    case DaxoSignalAboutToExit:
        // Noted even where the signal is then reported as unhandled, so is_replaced holds for
        // every layout that takes signals.
        is_replaced_ = true;
        if (!layout_.sends_about_to_exit) return false;
        send_app(layout_.about_to_exit_event);
        return true;
    default: return false;
    }
}

bool SceneApp::signal_thunk(uint32_t signal, void* arg, void* app) {
    daxo_check(app);
    return static_cast<SceneApp*>(app)->on_signal(signal, arg);
}

// The displays

void SceneApp::clear_windows() {
    // Deletes the children and keeps the windows; pointers that a scene holds to its widgets are
    // invalid afterwards.
    for (Widget* window : windows_.windows) lv_obj_clean(window);
}

void SceneApp::push_location(const char* name) {
    if (!windows_.nav_bar) return;
    const GuiLock lock{gui_};
    nav_bar_push_location(windows_.nav_bar, name);
}

void SceneApp::pop_location() {
    if (!windows_.nav_bar) return;
    const GuiLock lock{gui_};
    nav_bar_pop_location(windows_.nav_bar);
}

void SceneApp::show_nav_bar(const GuiLock& /*held*/, bool is_visible) {
    if (!windows_.nav_bar) return;
    widget_set_visible(nav_bar_get_base(windows_.nav_bar), is_visible);
}

}  // namespace gui
