#include "applications/services/supervisor/warning_screen.h"

#include <bit>

#include "applications/services/gui/modules/status_view.h"
#include "applications/services/input/input.h"

namespace {

constexpr int32_t kStatusBarWidth = 12;

}  // namespace

WarningScreen::WarningScreen(daxo::Wakeup& ok_pressed) : ok_pressed_(ok_pressed) {
    const GuiLock lock{gui_};
    gui_layer_add_input_callback(gui_get_layer(gui_, GuiLayerIdSystem),
                                 daxo::thunk<&WarningScreen::on_key>, this);
    for (const GuiDisplayId display : kGuiDisplays) {
        views_[display] = status_view_alloc(gui_get_root(gui_, GuiLayerIdSystem, display));
        Widget* view = status_view_get_base(views_[display]);
        widget_set_visible(view, false);
        widget_set_background_color(view, color_hex_to_rgb(0x000000));
    }
    widget_set_padding(status_view_get_base(views_[GuiDisplayIdBack]), 0, kStatusBarWidth, 0, 0);
}

void WarningScreen::set_active(SupervisorWarningType type, bool is_active) {
    daxo_check(type < SupervisorWarningTypeMax);
    const uint32_t before = active_;
    active_ = is_active ? active_ | 1u << type : active_ & ~(1u << type);
    if (!before && active_) low_power_lock(low_power_);
    if (before && !active_) low_power_unlock(low_power_);

    const auto first = SupervisorWarningType(std::countr_zero(active_));
    const SupervisorWarning* warning = active_ ? &supervisor_get_warning(first) : nullptr;
    if (warning == shown_) return;

    const GuiLock lock{gui_};
    for (const GuiDisplayId display : kGuiDisplays) {
        present(display, warning ? warning->ui_presets[display] : SupervisorUiPreset{});
        // The desktop's overlay shares the layer, and may be the younger.
        widget_move_to_foreground(status_view_get_base(views_[display]));
    }
    shown_ = warning;
}

void WarningScreen::set_auxiliary_text(const char* text) {
    const GuiLock lock{gui_};
    for (StatusView* view : views_) status_view_set_auxiliary_text(view, text);
}

void WarningScreen::show_message(const char* text) {
    const GuiLock lock{gui_};
    for (const GuiDisplayId display : kGuiDisplays) present(display, {text});
}

void WarningScreen::present(GuiDisplayId display, const SupervisorUiPreset& preset) {
    StatusView* view = views_[display];
    widget_set_visible(status_view_get_base(view), preset.primary_text != nullptr);
    status_view_set_primary_text(view, preset.primary_text);
    status_view_set_auxiliary_text(view, preset.auxiliary_text);
    status_view_set_icon(view, preset.icon, preset.is_icon_animated);
}

// On the GUI thread, under the UI lock.
bool WarningScreen::on_key(const InputEvent* event) {
    const SupervisorWarning* warning = shown_;
    if (!warning) return false;

    const bool is_ok = event->key == InputKeyOk || event->key == InputKeyStart;
    if (warning->repair != SupervisorRepair::None && is_ok && event->type == InputTypePress) {
        ok_pressed_.raise();
        return true;
    }
    return warning->do_lock_input;
}
