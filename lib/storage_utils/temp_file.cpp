/*
 * Writes a file in pieces through one handle and remembers its path, so that remove can delete it
 * after closing.
 */
#include "lib/storage_utils/temp_file.h"

#include "lib/daxo/daxo.h"
#include "lib/toolbox/path.h"

struct TempFile {
    // True when nothing is open, so create and remove also work on a new TempFile.
    bool close() { return !storage_file_is_open(file) || storage_file_close(file); }

    // Declared before file, whose initialiser reads it.
    Storage* storage;
    OwnedFile file{storage};
    daxo::String path;
};

TempFile* temp_file_alloc(Storage* storage) {
    return new TempFile{storage};
}

void temp_file_free(TempFile* tf) {
    daxo_check(tf);
    delete tf;
}

bool temp_file_create(TempFile* tf, const char* path) {
    daxo_check(tf && path);
    if (!tf->close()) return false;
    daxo_string_set_str(tf->path, path);

    const daxo::String folder;
    path_extract_dirname(path, folder);
    storage_simply_mkpath(tf->storage, folder.c_str());
    return storage_file_open(tf->file, path, FSAM_WRITE, FSOM_CREATE_ALWAYS | FSOM_NONBLOCKING);
}

bool temp_file_write(TempFile* tf, const void* data, size_t len) {
    daxo_check(tf);
    // A short write counts as a failure, though some bytes may be in the file.
    return storage_file_is_open(tf->file) && storage_file_write(tf->file, data, len) == len;
}

bool temp_file_remove(TempFile* tf) {
    daxo_check(tf);
    if (!tf->close()) return false;
    return daxo_string_empty(tf->path) || storage_simply_remove(tf->storage, tf->path.c_str());
}
