#include "lib/settings_helpers/settings_shell.h"

#include <algorithm>

#include "applications/services/gui/widget_class.h"

namespace settings {

namespace {

constexpr int32_t kNavBarHeight = 16;

daxo::MailboxLimit limit(size_t length) {
    return length ? daxo::keep_at_most(length) : daxo::kKeepAll;
}

/// A full queue is not waited on: the poster may hold a lock that the app's thread needs.
void log_dropped_event(const ShellLayout& layout, uint32_t event) {
    if (layout.dropped_event) {
        DAXO_LOG_E(layout.tag, "%s", layout.dropped_event);
    } else {
        DAXO_LOG_W(layout.tag, "Event %" PRIu32 " dropped, to avoid a deadlock", event);
    }
}

}  // namespace

Shell::Shell(const ShellLayout& layout, void* scene_context)
    : layout_(layout),
      backs_(loop_, daxo::bind<&Shell::on_back>(this), limit(layout.back_limit)),
      events_(loop_, daxo::bind<&Shell::on_event>(this), limit(layout.event_limit)) {
    daxo_thread_set_signal_callback(daxo_thread_get_current(), signal_thunk, this);
    scenes_.reset(scene_manager_alloc(layout.scenes.data(), layout.scenes.size(), scene_context));

    const GuiLock lock{gui_};
    gui_layer_add_input_callback(gui_get_layer(gui_, GuiLayerIdMain), daxo::thunk<&Shell::on_input>,
                                 this);
    windows_[GuiDisplayIdFront] =
        widget_alloc(gui_get_root(gui_, GuiLayerIdMain, GuiDisplayIdFront));

    back_container_ = flex_layout_alloc(gui_get_root(gui_, GuiLayerIdMain, GuiDisplayIdBack),
                                        FlexLayoutTypeColumn);
    nav_bar_ = nav_bar_alloc(flex_layout_get_base(back_container_));
    nav_bar_set_header_image(nav_bar_, kBackIcon);
    if (layout.header_text) nav_bar_set_header_text(nav_bar_, layout.header_text);
    if (layout.location) nav_bar_push_location(nav_bar_, layout.location);
    widget_set_height(nav_bar_get_base(nav_bar_), kNavBarHeight);
    widget_set_padding(nav_bar_get_base(nav_bar_), 1, 0, 0, 2);

    windows_[GuiDisplayIdBack] = widget_alloc(flex_layout_get_base(back_container_));
    flex_layout_set_child_widget_grow(back_container_, windows_[GuiDisplayIdBack], 1);
}

Shell::~Shell() {
    scenes_.reset();
    {
        const GuiLock lock{gui_};
        gui_layer_remove_input_callback(gui_get_layer(gui_, GuiLayerIdMain),
                                        daxo::thunk<&Shell::on_input>);
        widget_free(windows_[GuiDisplayIdFront]);
        flex_layout_free(back_container_);
    }
    daxo_thread_set_signal_callback(daxo_thread_get_current(), nullptr, nullptr);
}

void Shell::run(std::span<const uint32_t> scenes) {
    constexpr uint32_t kFirst = 0;
    if (scenes.empty()) scenes = {&kFirst, 1};
    scene_manager_next_scenes(scenes_, scenes.data(), scenes.size());
    loop_.run();
    // The scenes go while what they use still stands.
    scenes_.reset();
}

// Events

void Shell::send(uint32_t event) {
    if (!events_.post({event, epoch_})) log_dropped_event(layout_, event);
}

void Shell::send_app(uint32_t event) {
    if (!events_.post({event, 0})) log_dropped_event(layout_, event);
}

void Shell::send_index(uint32_t index, void* shell) {
    daxo_check(shell);
    static_cast<Shell*>(shell)->send(index);
}

void Shell::send_option(uint8_t option, void* shell) {
    daxo_check(shell && option < 2);
    auto* self = static_cast<Shell*>(shell);
    self->send(self->dialog_events_[option]);
}

void Shell::run_later(daxo::Milliseconds delay, daxo::Callback<void()> callback) {
    later_.emplace(loop_, callback).start(delay);
}

void Shell::scene_left() {
    later_.reset();
    {
        const GuiLock lock{gui_};
        keys_ = {};
    }
    ++epoch_;
}

/// On the GUI thread, under the UI lock.
bool Shell::on_input(const InputEvent* input) {
    if (input->type != InputTypeShort) return false;
    if (input->key == InputKeyBack) {
        if (backs_.post(input->key)) return true;
        if (layout_.dropped_back) {
            DAXO_LOG_E(layout_.tag, "%s", layout_.dropped_back);
        } else {
            DAXO_LOG_W(layout_.tag, "Back dropped, to avoid a deadlock");
        }
        return true;
    }

    const auto binding = std::ranges::find(keys_, input->key, &KeyBinding::key);
    if (binding == keys_.end()) return false;
    send(binding->event);
    return true;
}

void Shell::on_event(const Event& event) {
    if (event.epoch == 0 && app_events_ && app_events_(event.event)) return;
    if (event.epoch == 0 || event.epoch == epoch_) {
        scene_manager_handle_custom_event(scenes_, event.event);
    }
}

bool Shell::on_signal(uint32_t signal, void*) {
    switch (signal) {
    case DaxoSignalExit: loop_.stop(); return true;
    case DaxoSignalAboutToExit:
        is_replaced_ = true;
        if (!layout_.handles_signals) return false;
        send_app(kEventAboutToExit);
        return true;
    default: return false;
    }
}

bool Shell::signal_thunk(uint32_t signal, void* arg, void* shell) {
    daxo_check(shell);
    return static_cast<Shell*>(shell)->on_signal(signal, arg);
}

// The displays

void Shell::clear_windows() {
    for (Widget* window : windows_) lv_obj_clean(window);
}

void Shell::push_location(const char* name) {
    const GuiLock lock{gui_};
    nav_bar_push_location(nav_bar_, name);
}

void Shell::pop_location() {
    const GuiLock lock{gui_};
    nav_bar_pop_location(nav_bar_);
}

void Shell::show_nav_bar(bool is_visible) {
    const GuiLock lock{gui_};
    widget_set_visible(nav_bar_get_base(nav_bar_), is_visible);
}

}  // namespace settings
