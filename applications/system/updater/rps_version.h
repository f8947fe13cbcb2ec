/// The version in a radio stack image (RPS) and the one that the co-processor runs.
#pragma once

#include <cstdint>

struct File;

/// The four bytes at offset 12, in file order.
struct UpdaterRpsFwVersion {
    uint8_t build;
    uint8_t security;
    uint8_t minor;
    uint8_t major;
};
static_assert(sizeof(UpdaterRpsFwVersion) == 4);

/// The four bytes at offset 44, in file order.
struct UpdaterRpsExtFwVersion {
    uint8_t patch;
    uint8_t customer_id;
    uint8_t rom_id;
    uint8_t chip_id;
};
static_assert(sizeof(UpdaterRpsExtFwVersion) == 4);

/// From an open file. False when a seek fails or either group is short.
bool updater_rps_read_version(File* file, UpdaterRpsFwVersion* version,
                              UpdaterRpsExtFwVersion* ext_version);

/// "sl_nwp_firmware" of the co-processor; false while it has not reported it.
bool nwp_get_active_version(const char** active_version);

/// True when the image at `nwp_rps_path` must be flashed: its version is not the running one, or
/// either cannot be read.
bool updater_nwp_session_is_current_version(const char* nwp_rps_path);
