/// One update check at a time: downloads the directory and looks for the channel's entry, on the
/// thread "UpdateChecker".
#pragma once

struct UpdateChecker;

/// The entry found, read-only and valid during the done callback.
struct UpdaterCheckerInfo {
    const char* url;
    const char* id;
    const char* version;
    const char* sha256;
    const char* changelog;
};

/// Called once the check's thread has ended, on the thread that reaps it. A new check cannot begin
/// before it has returned.
using UpdateCheckerDoneCallback = void (*)(bool is_success, const UpdaterCheckerInfo* info,
                                           void* context);

inline constexpr char kUpdateCheckerDirectoryPath[] = "/ext/update/directory.json";

UpdateChecker* update_checker_alloc();

/// Only while no check runs.
void update_checker_set_done_callback(UpdateChecker* checker, UpdateCheckerDoneCallback callback,
                                      void* context);

/// False when a check runs already. `on_start`, unless null, is called before the thread starts,
/// so that what it marks comes before anything that the check reports.
bool update_checker_run(UpdateChecker* checker, const char* url, const char* channel_id,
                        void (*on_start)(void* context) = nullptr);
