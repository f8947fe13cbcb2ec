#include "applications/services/audio/audio.h"
#include "applications/services/storage/storage.h"
#include "lib/cli/command.h"
#include "lib/daxo/record.h"

namespace {

void start(DaxoString* args) {
    const daxo::String path;
    if (!args_read_probably_quoted_string_and_trim(args, path)) return;
    if (!storage_file_exists(daxo::Record<Storage>(RECORD_STORAGE), path.c_str())) {
        printf("File %s does not exist\r\n", path.c_str());
    } else if (!audio_play_file(daxo::Record<Audio>(RECORD_AUDIO), path.c_str())) {
        printf("Failed to play file %s\r\n", path.c_str());
    }
}

}  // namespace

void cli_command_audio(PipeSide*, DaxoString* args, void*) {
    const daxo::String action;
    if (!args_read_string_and_trim(args, action)) return;
    if (action.view() == "start") {
        start(args);
    } else if (action.view() == "stop") {
        audio_stop(daxo::Record<Audio>(RECORD_AUDIO));
    } else {
        printf("Invalid command %s\r\n", action.c_str());
        printf("Usage:\r\naudio start <path>\r\naudio stop\r\n");
    }
}
