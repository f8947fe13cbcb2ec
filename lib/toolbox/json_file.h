/// Whole JSON documents to and from files, written and read as `whole_file` does: a power cut
/// during a write leaves the old document or the new one, never none.
#pragma once

#include "applications/services/storage/storage.h"
#include "lib/toolbox/json.h"

enum class JsonFileStatus {
    Ok,
    CannotOpen,
    Empty,
    TransferFailed,  ///< A read or a write came short, or the file did not close.
    Invalid,         ///< Refused by `json_parse`: not JSON, too large or too deep.
};

struct JsonFileContent {
    JsonFileStatus status;
    JsonDocument root;  ///< Null unless the status is Ok.
};

/// Reads and parses a file, or the copy that an interrupted write left, as `json_parse` does with
/// `max_depth`. With `FSOM_OPEN_ALWAYS` a missing one is created, and is then Empty. With write
/// access it waits for a holder only as long as `json_file_write` does. A caller whose documents
/// are known to be larger than `kJsonMaxTextSize` names its own limit, in both directions.
JsonFileContent json_file_read(Storage* storage, const char* path, size_t max_depth,
                               FS_AccessMode access_mode = FSAM_READ,
                               FS_OpenMode open_mode = FSOM_OPEN_EXISTING,
                               size_t max_text_size = kJsonMaxTextSize);

/// Replaces a file by the formatted document. One too large to be read back is Invalid, and leaves
/// the file as it was. CannotOpen also when another holds the file for more than two seconds.
JsonFileStatus json_file_write(Storage* storage, const char* path, const cJSON* root,
                               size_t max_text_size = kJsonMaxTextSize);
