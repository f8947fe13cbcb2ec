/// The About app: read-only pages of device, firmware, compliance and library facts.
#pragma once

#include "lib/settings_helpers/settings_shell.h"

namespace about {

enum SceneId : uint32_t {
    SceneIdMain,
    SceneIdGeneral,
    SceneIdFirmware,
    SceneIdCompliance,
    SceneIdLibsList,
    SceneIdLibInfo,
    SceneIdCount,
};

/// The main scene's events are the pages' scene ids.
inline constexpr uint32_t kEventLibSelectStart = 1;

struct About : settings::Shell {
    About();

    settings::Shell* shell() { return this; }

    uint32_t license_lib_index = 0;
};

struct AboutLibInfo {
    const char* name;
    const char* license;
    const char* url;
};

size_t about_get_libs_count();
/// An index beyond the table stops the system.
const AboutLibInfo& about_get_lib_info(size_t index);

/// The General page's text, in the labels' inline-colour notation. Waits for the device name.
void about_general_text(DaxoString* text);
/// The Firmware page's text, with the time since the start.
void about_firmware_text(DaxoString* text, uint64_t uptime_ms);

/// "Look at back screen", on the front. Under the UI lock.
void about_show_look_at_back(About& app);

extern const Scene main_scene, general_scene, firmware_scene, compliance_scene, libs_list_scene,
    lib_info_scene;

}  // namespace about
