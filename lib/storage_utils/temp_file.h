/// A file that is written piece by piece, and can be removed when that comes to nothing.
#pragma once

#include "applications/services/storage/storage.h"

struct TempFile;

TempFile* temp_file_alloc(Storage* storage);

/// Closes the file, which stays on the volume.
void temp_file_free(TempFile* tf);

/// Closes the file before, makes the directories of `path` and starts an empty file there. Does not
/// wait for another holder of the path.
bool temp_file_create(TempFile* tf, const char* path);

/// True when all was written.
bool temp_file_write(TempFile* tf, const void* data, size_t len);

/// Closes and removes the file. True too when none was created.
bool temp_file_remove(TempFile* tf);
