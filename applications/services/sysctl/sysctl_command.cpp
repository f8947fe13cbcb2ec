#include "applications/services/storage/storage.h"
#include "applications/services/sysctl/sysctl.h"
#include "lib/cli/command.h"
#include "lib/daxo/record.h"
#include "lib/toolbox/strint.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"

namespace {

void set_debug(int enabled) {
    sysctl_set_debug_enabled(enabled);
    printf("Debug %s.", enabled ? "enabled" : "disabled");
}

void set_ui_debug(int mode) {
    constexpr const char* kModes[] = {"disabled", "enabled for main layer",
                                      "enabled for all layers"};
    printf("UI debug overlay %s. Restart device for changes to take effect.", kModes[mode]);
    sysctl_set_ui_debug_mode(mode);
}

void set_cli_wifi(int enabled) {
    sysctl_set_cli_wifi_enabled(enabled);
    printf("CLI over WiFi %s.", enabled ? "enabled" : "disabled");
}

void set_access_log(int level) {
    sysctl_set_websrv_accesslog_level(level);
    printf("Web server access log level set to %d.", level);
}

void unlock_backup(int unlocked) {
    storage_backup_set_readonly(daxo::Record<Storage>(RECORD_STORAGE), !unlocked);
    printf("Backup storage %s.", unlocked ? "unlocked" : "locked");
}

std::optional<int> digit(const char* text) {
    if (text[0] < '0' || text[0] > '9' || text[1]) return {};
    return text[0] - '0';
}

std::optional<int> decimal(const char* text) {
    char* end = nullptr;
    int32_t value = 0;
    if (strint_to_int32(text, &end, &value, 10) != StrintParseNoError || *end) return {};
    return value;
}

struct Switch {
    const char* name;
    const char* arguments;
    const char* description;
    std::optional<int> (*parse)(const char* text);
    int highest;
    void (*set)(int value);
    bool debug_only = false;

    bool is_visible() const { return !debug_only || daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDebug); }
};

constexpr Switch kSwitches[] = {
    {"debug", "<1|0>", "enable/disable debug mode", digit, 1, set_debug},
    {"ui_debug", "<0|1|2>", "configure UI debug overlay (0/1/2: off/main layer/all layers)", digit,
     2, set_ui_debug},
    {"cli_wifi_enabled", "<1|0>", "enable/disable CLI access over WiFi", digit, 1, set_cli_wifi},
    {"websrv_accesslog_level", "<0|1|2|3>", "web server access log verbosity (0-3)", decimal, 3,
     set_access_log},
    {"storage_bkp_unlock", "<1|0>", "lock/unlock backup storage (debug only)", digit, 1,
     unlock_backup, true},
};

void print_usage() {
    printf("Usage:\r\nsysctl <cmd>\r\nCmd list:\r\n");
    for (const Switch& row : kSwitches) {
        if (row.is_visible()) printf("\t%s - %s\r\n", row.name, row.description);
    }
}

}  // namespace

void cli_command_sysctl(PipeSide*, DaxoString* args, void*) {
    const Switch* row = cli_take_subcommand(args, kSwitches);
    if (!row || !row->is_visible()) return print_usage();

    const char* argument = daxo_string_get_cstr(args);
    const auto value = row->parse(argument);
    if (!value || *value < 0 || *value > row->highest) {
        return cli_print_usage(row->name, row->arguments, argument);
    }
    row->set(*value);
}
