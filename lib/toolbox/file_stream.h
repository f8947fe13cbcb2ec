#pragma once

#include "applications/services/storage/storage.h"
#include "lib/toolbox/stream.h"

/// A stream over one file, closed at first. `stream_free` closes it.
Stream* file_stream_alloc(Storage* storage);

// These stop the system when given another kind of stream.

/// Opens as `storage_file_open` does.
bool file_stream_open(Stream* stream, const char* path, FS_AccessMode access_mode,
                      FS_OpenMode open_mode);

/// What was written is safe only once this has answered true.
bool file_stream_close(Stream* stream);

/// The outcome of the last operation on the file.
FS_Error file_stream_get_error(Stream* stream);
