/// The firmware updater's service.
#pragma once

#include <cstdint>

struct Updater;

inline constexpr char RECORD_UPDATER[] = "updater";

/// Holds automatic updates off until the matching resume. Pauses are counted. Any thread; neither
/// call waits.
void updater_pause_autoupdates(Updater* updater);

/// A resume without a pause stops the system.
void updater_resume_autoupdates(Updater* updater);

bool updater_are_autoupdates_paused(Updater* updater);

// How the co-processor's two images are protected.
inline constexpr uint32_t kUpdaterSecurityNwpSigned = 1 << 0;
inline constexpr uint32_t kUpdaterSecurityM4Signed = 1 << 1;
inline constexpr uint32_t kUpdaterSecurityNwpEncrypted = 1 << 2;
inline constexpr uint32_t kUpdaterSecurityM4Encrypted = 1 << 3;

/// False while the co-processor has not reported.
bool updater_get_active_security_flags(uint32_t* flags_out);

/// The factory setting, which nothing changes.
inline bool updater_is_autoupdate_enabled() {
    return true;
}

// Until the service publishes them itself.
#include "applications/system/updater/updater_states.h"
