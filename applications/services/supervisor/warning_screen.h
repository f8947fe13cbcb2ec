#pragma once

#include <atomic>

#include "applications/services/low_power/low_power.h"
#include "applications/services/supervisor/warnings.h"
#include "lib/daxo/daxo.h"

struct StatusView;

/// Keeps the set of active warnings and shows the most urgent, over everything else and with the
/// displays awake. It lives for ever, on the supervisor's thread, and takes the UI lock itself.
class WarningScreen : daxo::Pinned {
public:
    /// `ok_pressed` is raised when the owner asks for the shown warning's repair.
    explicit WarningScreen(daxo::Wakeup& ok_pressed);

    void set_active(SupervisorWarningType type, bool is_active);

    /// Null when there is no warning.
    const SupervisorWarning* shown() const { return shown_; }

    // These last until another warning is shown.
    void set_auxiliary_text(const char* text);
    void show_message(const char* text);

private:
    void present(GuiDisplayId display, const SupervisorUiPreset& preset);
    bool on_key(const InputEvent* event);

    daxo::Wakeup& ok_pressed_;
    daxo::Record<Gui> gui_{RECORD_GUI};
    daxo::Record<LowPower> low_power_{RECORD_LOW_POWER};
    StatusView* views_[GuiDisplayIdMax];
    uint32_t active_ = 0;  ///< A bit for each `SupervisorWarningType`.
    std::atomic<const SupervisorWarning*> shown_ = nullptr;
};
