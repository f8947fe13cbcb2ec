/// The updater's settings file, "/data/settings.json" of the application "updater".
#pragma once

#include "applications/system/updater/updater.h"

inline constexpr char kUpdaterDefaultCheckUrl[] = "default";

/// Every field from the file, or its default where the file has nothing valid. False when the
/// repaired file could not be written back. Call it on a thread of the application "updater".
bool updater_settings_load(UpdaterSettings* settings);

/// False, with the file untouched, for a value out of range or a failed write.
bool updater_settings_save(const UpdaterSettings* settings);

/// The directory's address: `check_url`, or the product's own for "default".
const char* updater_settings_get_check_url_value(const UpdaterSettings* settings);
