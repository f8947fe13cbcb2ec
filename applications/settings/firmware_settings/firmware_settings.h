/// The firmware app: checking for an update, installing it, the update settings and the version.
#pragma once

#include "applications/services/power/power.h"
#include "applications/system/updater/updater.h"
#include "lib/settings_helpers/settings_views.h"

namespace firmware_settings {

enum SceneIdx : uint32_t {
    FirmwareSettingsSceneIdxMain,
    FirmwareSettingsSceneIdxSettings,
    FirmwareSettingsSceneIdxVersionInfo,
    FirmwareSettingsSceneIdxCheck,
    FirmwareSettingsSceneIdxCheckResult,
    FirmwareSettingsSceneIdxDialog,
    FirmwareSettingsSceneIdxLowBattery,
    FirmwareSettingsSceneIdxCount,
};

/// What the result screen shows.
struct CheckResultPreset {
    const char* front_image;
    const char* front_text;
    const char* back_image;
    const char* back_primary_text;
    daxo::String back_detail_text;
};

struct FirmwareSettings : settings::Shell {
    FirmwareSettings();

    void run();
    /// Leaves for the menu unless a scene is left below this one.
    bool back_or_leave();
    void clear() {
        const auto lock = this->lock();
        clear_windows();
    }

    daxo::Record<Updater> updater{RECORD_UPDATER};
    daxo::Record<Power> power{RECORD_POWER};
    CheckResultPreset check_result_preset{};
};

bool is_update_available(Updater* updater);

extern const Scene main_scene, settings_scene, version_info_scene, check_scene, check_result_scene,
    dialog_scene, low_battery_scene;

}  // namespace firmware_settings
