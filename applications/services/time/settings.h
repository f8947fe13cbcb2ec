/// The time settings' file, in the calling thread's application folder.
#pragma once

#include "applications/services/time/time.h"

TimeSettings time_settings_load();

/// False for invalid settings, and when the file cannot be written.
bool time_settings_save(const TimeSettings& settings);
