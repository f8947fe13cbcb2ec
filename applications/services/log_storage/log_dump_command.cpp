#include "applications/services/log_storage/log_storage.h"
#include "lib/cli/command.h"
#include "lib/daxo/record.h"

namespace {

/// False when the help is called for.
bool read_arguments(DaxoString* args, DaxoString* path) {
    for (const daxo::String word; args_read_string_and_trim(args, word);) {
        if (word.view() == "-h" || word.view() == "--help") return false;
        if (!daxo_string_empty(path)) {
            printf("Unexpected argument: %s\r\n", word.c_str());
            return false;
        }
        daxo_string_set(path, word);
    }
    return true;
}

}  // namespace

void log_storage_cli_command_entry(PipeSide*, DaxoString* args, void*) {
    const daxo::String path;
    if (!read_arguments(args, path)) {
        printf("Usage: log_dump [-h] [path]\r\n"
               "Dump captured logs to <path>, or %s if omitted.\r\n"
               "  -h, --help    Show this help message\r\n",
               kLogStorageDefaultPath);
        return;
    }
    if (daxo_string_empty(path)) daxo_string_set_str(path, kLogStorageDefaultPath);

    if (log_storage_dump(daxo::Record<LogStorage>(RECORD_LOG_STORAGE), path.c_str())) {
        printf("Log successfully saved to %s.\r\n", path.c_str());
    } else {
        printf("Failed to save log.\r\n");
    }
}
