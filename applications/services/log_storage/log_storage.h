/// Keeps the last 16 KiB of each chip's log in memory, to be written to a file on demand.
///
/// Any thread; each call waits for the service.
#pragma once

inline constexpr char RECORD_LOG_STORAGE[] = "log_storage";
inline constexpr char kLogStorageDefaultPath[] = "/ext/log.txt";

struct LogStorage;

/// Writes the device information and both logs to `path`, or with null to the default path. False
/// when the file is missing or incomplete.
bool log_storage_dump(LogStorage* log_storage, const char* path);

/// Frees the co-processor's serial port for another owner, until the matching resume. They nest.
void log_storage_suspend_remote(LogStorage* log_storage);
void log_storage_resume_remote(LogStorage* log_storage);
