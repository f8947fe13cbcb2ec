#include "applications/services/sysctl/settings.h"

#include <array>

#include "applications/services/storage/storage.h"
#include "lib/daxo/daxo.h"
#include "lib/setting_provider/setting_provider.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"

namespace {

// Not "/data": that would be the folder of whoever calls.
constexpr char kFolder[] = "/ext/apps_data/sysctl";
constexpr char kPath[] = "/ext/apps_data/sysctl/settings.json";
constexpr int kVersion = 1;

bool is_debug_flag_set() {
    return daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDebug);
}

constexpr std::array kFields = {
    setting::boolean("cli_wifi_enabled", &SysctlSettings::cli_wifi_enabled, false),
    setting::integer("websrv_accesslog_level", &SysctlSettings::websrv_accesslog_level, 0,
                     setting::in_range<0, 3>),
    setting::boolean("debug_enabled", &SysctlSettings::debug_enabled, is_debug_flag_set),
    setting::integer("ui_debug_mode", &SysctlSettings::ui_debug_mode, 0, setting::in_range<0, 2>),
};
constexpr auto kSettings = setting::root(kFields);

auto make_provider() {
    return daxo::Owned<SettingProvider, setting_provider_free>{
        setting_provider_alloc(kPath, kVersion, nullptr, 0)};
}

}  // namespace

bool sysctl_settings_load(SysctlSettings* settings) {
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    storage_simply_mkdir(storage, "/ext/apps_data");
    storage_simply_mkdir(storage, kFolder);
    return setting_provider_load(make_provider(), &kSettings, settings);
}

bool sysctl_settings_save(const SysctlSettings* settings) {
    return setting_provider_save(make_provider(), &kSettings, settings);
}
