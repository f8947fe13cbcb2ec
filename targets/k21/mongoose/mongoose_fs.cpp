/*
 * Implements Mongoose's file system table on top of the storage service. Each call that takes a
 * path opens the storage record for its own duration, while reads, writes and seeks work on the
 * handle that `fs_open` gave out. That handle belongs to Mongoose until it comes back through
 * `fs_close`.
 */
#include <mongoose.h>

#include "applications/services/storage/storage.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/mongoose/mongoose_glue.h"

namespace {

constexpr char kTag[] = "MongooseGlue";

daxo::Record<Storage> open_storage() {
    return daxo::Record<Storage>{RECORD_STORAGE};
}

int fs_stat(const char* path, size_t* size, time_t* mtime) {
    const auto storage = open_storage();
    FileInfo info;
    // Zero flags tell Mongoose that the path does not exist. Both outputs are optional and stay
    // untouched in that case.
    if (storage_common_stat(storage, path, &info) != FSE_OK) return 0;
    if (size) *size = info.size;
    if (mtime) {
        uint32_t timestamp;
        *mtime = storage_common_timestamp(storage, path, &timestamp) == FSE_OK ? timestamp : 0;
    }
    return MG_FS_READ | MG_FS_WRITE | (file_info_is_dir(&info) ? MG_FS_DIR : 0);
}

void fs_list(const char* path, void (*visit)(const char* name, void* context), void* context) {
    const auto storage = open_storage();
    const OwnedFile directory{storage};
    if (!storage_dir_open(directory, path)) return;
    // The buffer is reused for each entry, so `visit` has to copy a name that it wants to keep.
    char name[kStorageNameSize];
    while (storage_dir_read(directory, nullptr, name, sizeof name)) visit(name, context);
}

void* fs_open(const char* path, int flags) {
    // A folder has no file handle: Mongoose reads folders through `fs_list` and only learns of
    // them from `fs_stat`. Whoever asks to open one gets none, and the warning names the call.
    if (flags & MG_FS_DIR) {
        DAXO_LOG_W(kTag, "TODO: %s MG_FS_DIR", __func__);
        return nullptr;
    }
    const auto storage = open_storage();
    OwnedFile file{storage};
    // Write takes precedence: a request with both flags set is opened for appending, and only one
    // without `MG_FS_WRITE` requires an existing file.
    const bool opened =
        flags & MG_FS_WRITE
            ? storage_file_open(file, path, FSAM_READ_WRITE, FSOM_OPEN_APPEND | FSOM_NONBLOCKING)
            : storage_file_open(file, path, FSAM_READ, FSOM_OPEN_EXISTING | FSOM_NONBLOCKING);
    // On success ownership passes to the caller; otherwise `file` frees the handle on return.
    return opened ? file.release() : nullptr;
}

void fs_close(void* file) {
    storage_file_free(static_cast<File*>(file));
}

size_t fs_read(void* file, void* buffer, size_t size) {
    return storage_file_read(static_cast<File*>(file), buffer, size);
}

size_t fs_write(void* file, const void* buffer, size_t size) {
    return storage_file_write(static_cast<File*>(file), buffer, size);
}

size_t fs_seek(void* file, size_t offset) {
    return storage_file_seek(static_cast<File*>(file), offset, true);
}

bool fs_rename(const char* from, const char* to) {
    DAXO_LOG_D(kTag, "fs_rename: %s -> %s", from, to);
    return storage_common_rename(open_storage(), from, to) == FSE_OK;
}

bool fs_remove(const char* path) {
    DAXO_LOG_D(kTag, "fs_remove: %s", path);
    return storage_simply_remove(open_storage(), path);
}

bool fs_mkdir(const char* path) {
    DAXO_LOG_D(kTag, "fs_mkdir: %s", path);
    return storage_simply_mkpath(open_storage(), path);
}

// The initialisers are positional and must follow the field order of `mg_fs`. `fs_remove` and
// `fs_mkdir` share a signature, so swapping them would still compile.
mg_fs mg_fs_pellarn = {fs_stat,  fs_list, fs_open,   fs_close,  fs_read,
                       fs_write, fs_seek, fs_rename, fs_remove, fs_mkdir};

}  // namespace

mg_fs* http_fs_get() {
    return &mg_fs_pellarn;
}
