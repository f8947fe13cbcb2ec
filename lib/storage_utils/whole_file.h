/// Files that are rewritten whole and that nobody must lose to a power cut during the write:
/// settings, tokens, saved state.
///
/// A write puts the new content first into a copy beside the file (its name with ".new"), closes
/// that, and only then empties and rewrites the file. At every moment one of the two holds a
/// complete content, the old or the new one. A read that finds the file missing, empty or refused
/// by the caller's check takes the copy, and writes the file again from it before anything can
/// change the copy. The copy stays, and costs the next write less than a new one would. The file
/// keeps its name and its format, for every other reader. One that does not exist yet is written at
/// once, since a torn one reads as none.
///
/// A check tells a complete content from a torn one; for a JSON text, that it parses is enough,
/// since the text of a document cut short never does. Calls wait for the storage service.
#pragma once

#include <string>
#include <string_view>

#include "applications/services/storage/storage.h"

enum class WholeFileStatus {
    Ok,
    CannotOpen,  ///< Also when another holder kept the file past the patience given.
    Empty,
    TooLarge,
    TransferFailed,  ///< A read or a write came short, or the file did not close.
    Refused,         ///< By the check.
};

/// How long a write, or a read with write access, waits for another holder of the file.
inline constexpr uint32_t kWholeFileHolderPatienceMs = 2000;

/// Replaces the file by `text`, which is not empty. Ok whenever a read will find `text`, also when
/// the card failed on the way. Any other status leaves the old content to be read, except
/// TransferFailed from a card that failed so that a read may find neither.
WholeFileStatus whole_file_write(Storage* storage, const char* path, std::string_view text,
                                 uint32_t holder_patience_ms = kWholeFileHolderPatienceMs);

using WholeFileCheck = bool (*)(std::string_view text, void* context);

/// Reads the file, or its copy, whole, and hands each text found to `check` until one passes; the
/// status is that of the file itself when none does. `access_mode` and `open_mode` are for the file
/// (`FSOM_OPEN_ALWAYS` creates a missing one).
WholeFileStatus whole_file_read(Storage* storage, const char* path, size_t size_limit,
                                WholeFileCheck check, void* context,
                                FS_AccessMode access_mode = FSAM_READ,
                                FS_OpenMode open_mode = FSOM_OPEN_EXISTING);

/// The same with any callable that takes a `std::string_view` and answers whether it will do.
template <typename Check>
WholeFileStatus whole_file_read(Storage* storage, const char* path, size_t size_limit, Check check,
                                FS_AccessMode access_mode = FSAM_READ,
                                FS_OpenMode open_mode = FSOM_OPEN_EXISTING) {
    const WholeFileCheck thunk = [](std::string_view text, void* context) {
        return (*static_cast<Check*>(context))(text);
    };
    return whole_file_read(storage, path, size_limit, thunk, &check, access_mode, open_mode);
}
