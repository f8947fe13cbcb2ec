#include "applications/services/sysctl/sysctl.h"

#include "applications/services/cli_u5/cli_u5.h"
#include "applications/services/sysctl/settings.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"

namespace {

struct Switches {
    daxo::Mutex mutex;
    SysctlSettings settings{};
};

Switches* switches;

void mirror_debug_flag() {
    if (switches->settings.debug_enabled) {
        daxo_hal_nvm_set_flag(DaxoHalNvmFlagDebug);
    } else {
        daxo_hal_nvm_reset_flag(DaxoHalNvmFlagDebug);
    }
}

template <typename Value>
Value get(Value SysctlSettings::*field) {
    daxo_check(switches);
    daxo::Lock lock{switches->mutex};
    return switches->settings.*field;
}

/// `apply` runs once the value is stored, before the slower saving.
template <typename Value>
void set(Value SysctlSettings::*field, Value value, void (*apply)() = nullptr) {
    daxo_check(switches);
    daxo::Lock lock{switches->mutex};
    switches->settings.*field = value;
    if (apply) apply();
    sysctl_settings_save(&switches->settings);
}

}  // namespace

bool sysctl_get_cli_wifi_enabled() {
    return get(&SysctlSettings::cli_wifi_enabled);
}

void sysctl_set_cli_wifi_enabled(bool enabled) {
    set(&SysctlSettings::cli_wifi_enabled, enabled);
}

int sysctl_get_websrv_accesslog_level() {
    return get(&SysctlSettings::websrv_accesslog_level);
}

void sysctl_set_websrv_accesslog_level(int level) {
    set(&SysctlSettings::websrv_accesslog_level, level);
}

int sysctl_get_ui_debug_mode() {
    return get(&SysctlSettings::ui_debug_mode);
}

void sysctl_set_ui_debug_mode(int mode) {
    set(&SysctlSettings::ui_debug_mode, mode);
}

void sysctl_set_debug_enabled(bool enabled) {
    set(&SysctlSettings::debug_enabled, enabled, mirror_debug_flag);
    // The shell's board commands follow the flag, whoever switched it.
    cli_command_update_debug_mode();
}

void sysctl_on_system_start() {
    // Locked before anyone can see it: callers wait for the file instead of reading zeros.
    auto* fresh = new Switches;
    daxo::Lock lock{fresh->mutex};
    switches = fresh;
    sysctl_settings_load(&switches->settings);
    mirror_debug_flag();
    // The shell's hook has read the flag before it was restored.
    cli_command_update_debug_mode();
}
