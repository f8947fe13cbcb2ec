/// What the supervisor can say, and what the owner can do about it.
#pragma once

#include "applications/services/gui/gui.h"

/// The most urgent first.
enum SupervisorWarningType : uint8_t {
    SupervisorWarningTypeBatteryNotReady,
    SupervisorWarningTypeBatteryCritical,
    SupervisorWarningTypeRebooting,
    SupervisorWarningTypeStorageNoPartitions,
    SupervisorWarningTypeStorageNoBackup,
    SupervisorWarningTypeStorageNoExternal,
    SupervisorWarningTypeJsError,
    SupervisorWarningTypeJsOutOfMemory,
    SupervisorWarningTypeIntercomError,
    SupervisorWarningTypeMax,
};

enum class SupervisorRepair : uint8_t { None, MakeFilesystem, FormatBackup, FormatExternal };

struct SupervisorUiPreset {
    const char* primary_text = nullptr;
    const char* auxiliary_text = nullptr;
    const void* icon = nullptr;  ///< A path, or a built-in image.
    bool is_icon_animated = false;
};

struct SupervisorWarning {
    SupervisorUiPreset ui_presets[GuiDisplayIdMax];
    SupervisorRepair repair = SupervisorRepair::None;  ///< What OK starts.
    bool do_lock_input = true;
};

const SupervisorWarning& supervisor_get_warning(SupervisorWarningType type);
