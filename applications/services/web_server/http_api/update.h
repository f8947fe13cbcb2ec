/// The updater's endpoints under /api/update: the names of its enumerations, by their values, and
/// the bundle upload.
#pragma once

inline constexpr const char* check_event_strings[] = {"start", "stop", "none"};
inline constexpr const char* check_result_strings[] = {"available", "not_available", "failure",
                                                       "none"};
inline constexpr const char* update_event_strings[] = {
    "session_start", "session_stop",    "action_begin", "action_done",
    "detail_change", "action_progress", "none"};
inline constexpr const char* update_action_strings[] = {
    "download", "sha_verification", "unpack", "prepare", "apply", "none"};
inline constexpr const char* update_status_strings[] = {
    "ok",
    "battery_low",
    "vesk",
    "download_failure",
    "download_abort",
    "sha_mismatch",
    "unpack_staging_dir_failure",
    "unpack_archive_open_failure",
    "unpack_archive_unpack_failure",
    "install_manifest_not_found",
    "install_manifest_invalid",
    "install_security_mismatch",
    "install_session_config_failure",
    "install_pointer_setup_failure",
    "unknown_failure",
};

struct HttpRequest;

/// The bundle upload on /api/update itself: the head, and the message that comes without one.
bool api_update_raw_hdr_callback(HttpRequest& request);
bool api_update_raw_request_callback(HttpRequest& request);
