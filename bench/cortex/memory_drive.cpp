/*
 * Serves files from memory through two interfaces, the graphics library's file driver and the
 * storage calls, which look paths up with the same find() and read through the same Cursor. A
 * lookup tries the files that put_files() set before the assets. Opening copies the entry into the
 * cursor, so a later put_files() does not change a file already open. Writes are counted in one
 * running total and their bytes dropped.
 */
#include "bench/cortex/memory_drive.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "applications/services/storage/storage.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"

namespace {

constexpr size_t kMaxFiles = 8;

// find() runs strcmp on every slot, filled or not, so an empty MemoryFile needs a path that is not
// null.
constinit std::array<bench::MemoryFile, kMaxFiles> files{};

/// The assets folder as the card holds it (asset_drive.py).
struct DriveFile {
    const char* path;
    const uint8_t* begin;
    const uint8_t* end;
};

// Must be sorted by path in byte order, as find() searches it by halves.
extern "C" const DriveFile bench_drive_files[];
extern "C" const uint32_t bench_drive_file_count;

/// A bench's own files first, then the assets.
std::optional<bench::MemoryFile> find(const char* path) {
    for (const bench::MemoryFile& file : files) {
        if (strcmp(file.path, path) == 0) return file;
    }
    const std::span assets{bench_drive_files, bench_drive_file_count};
    const auto found =
        std::ranges::lower_bound(assets, std::string_view{path}, {},
                                 [](const DriveFile& file) { return std::string_view{file.path}; });
    // The search gives the first path not below the wanted one, which may be another file's or the
    // end, so the path is compared again.
    if (found == assets.end() || std::string_view{found->path} != path) return std::nullopt;
    return bench::MemoryFile{found->path, {found->begin, found->end}};
}

struct Cursor {
    std::optional<bench::MemoryFile> file;
    uint32_t position = 0;

    uint32_t read(void* buffer, uint32_t size) {
        // Stops at the file's end: at position 90 of 100 bytes, a read of 64 gives 10 and the next
        // gives 0. The position must not be past the end, or the subtraction wraps.
        const uint32_t count = std::min<uint32_t>(size, file->data.size() - position);
        memcpy(buffer, file->data.data() + position, count);
        position += count;
        return count;
    }
};

}  // namespace

namespace bench {

// Replaces the whole set, so files from an earlier call are gone. Only the pointer to each path is
// kept: the string must outlive its entry.
void put_files(std::initializer_list<MemoryFile> list) {
    daxo_check(list.size() <= kMaxFiles);
    files = {};
    std::ranges::copy(list, files.begin());
}

lv_fs_drv_t* memory_drive() {
    static lv_fs_drv_t drive = {
        .letter = 'C',
        .cache_size = 64,
        .open_cb = [](lv_fs_drv_t*, const char* path, lv_fs_mode_t) -> void* {
            std::optional<MemoryFile> file = find(path);
            // A null handle tells the graphics library that the open failed. Otherwise the cursor
            // lives until close_cb deletes it.
            return file ? new Cursor{file} : nullptr;
        },
        .close_cb =
            [](lv_fs_drv_t*, void* cursor) {
                delete static_cast<Cursor*>(cursor);
                return LV_FS_RES_OK;
            },
        .read_cb =
            [](lv_fs_drv_t*, void* cursor, void* buffer, uint32_t size, uint32_t* done) {
                *done = static_cast<Cursor*>(cursor)->read(buffer, size);
                return LV_FS_RES_OK;
            },
        .seek_cb =
            [](lv_fs_drv_t*, void* handle, uint32_t position, lv_fs_whence_t whence) {
                auto& cursor = *static_cast<Cursor*>(handle);
                const uint32_t size = cursor.file->data.size();
                cursor.position = whence == LV_FS_SEEK_END ? size - position : position;
                return cursor.position <= size ? LV_FS_RES_OK : LV_FS_RES_HW_ERR;
            },
        .tell_cb =
            [](lv_fs_drv_t*, void* cursor, uint32_t* position) {
                *position = static_cast<Cursor*>(cursor)->position;
                return LV_FS_RES_OK;
            },
    };
    return &drive;
}

}  // namespace bench

// The storage calls that the animation player makes, on the same files.

struct Storage {};

bench::StorageRecord::StorageRecord() {
    // Only the address matters: the calls below keep their state in the File or in statics and
    // ignore the Storage they are given.
    static Storage storage;
    daxo_record_create(RECORD_STORAGE, &storage);
}

bench::StorageRecord::~StorageRecord() {
    daxo_record_destroy(RECORD_STORAGE);
}

/// A file opened for writing keeps only its size: the benches check what was written by its amount.
struct File : Cursor {
    bool writing = false;
};

namespace {

uint64_t written;

}  // namespace

// Nothing sets the total back to 0, so the bytes of one step are the difference between two
// readings.
uint64_t bench::written_bytes() {
    return written;
}

File* storage_file_alloc(Storage*) {
    return new File;
}

void storage_file_free(File* file) {
    delete file;
}

FS_Error storage_file_get_error(File* file) {
    return file->file ? FSE_OK : FSE_NOT_EXIST;
}

bool storage_file_open(File* file, const char* path, FS_AccessMode access, FS_OpenMode) {
    // Any access with the write bit gets a new empty file, even where the path exists. The path is
    // not added to the drive, so find() does not see it afterwards.
    if (access & FSAM_WRITE) {
        *file = {{bench::MemoryFile{path, {}}, 0}, true};
        return true;
    }
    *file = {{find(path), 0}};
    return file->file.has_value();
}

size_t storage_file_write(File* file, const void*, size_t size) {
    if (!file->file || !file->writing) return 0;
    written += size;
    return size;
}

bool storage_simply_mkpath(Storage*, const char*) {
    return true;
}

bool storage_file_close(File* file) {
    file->file.reset();
    return true;
}

size_t storage_file_read(File* file, void* buffer, size_t size) {
    return file->read(buffer, size);
}

bool storage_file_seek(File* file, uint32_t offset, bool from_start) {
    // Added in 64 bits so that a large offset cannot wrap: 10 + 0xFFFFFFFF is 4294967305 and is
    // refused, where 32 bits would give 9. A refused seek leaves the position as it was.
    const uint64_t position = from_start ? offset : file->position + uint64_t{offset};
    if (position > file->file->data.size()) return false;
    file->position = uint32_t(position);
    return true;
}

uint64_t storage_file_tell(File* file) {
    return file->position;
}

uint64_t storage_file_size(File* file) {
    return file->file->data.size();
}

bool storage_common_equivalent_path(Storage*, const char* path_1, const char* path_2) {
    return strcmp(path_1, path_2) == 0;
}

// What the HTTP API's storage endpoints call. The drive holds files only, and is read-only but for
// the writes that it counts and drops.

bool file_info_is_dir(const FileInfo* info) {
    return info->flags & FSF_DIRECTORY;
}

FS_Error storage_common_stat(Storage*, const char* path, FileInfo* info) {
    const std::optional<bench::MemoryFile> file = find(path);
    if (!file) return FSE_NOT_EXIST;
    // A caller that only asks whether the file exists may pass null for info.
    if (info) *info = {0, file->data.size()};
    return FSE_OK;
}

// A file has no time of its own: the clock's present time is given, so two calls for one path can
// differ.
FS_Error storage_common_timestamp(Storage*, const char* path, uint32_t* timestamp) {
    if (!find(path)) return FSE_NOT_EXIST;
    *timestamp = uint32_t(daxo_hal_rtc_get_timestamp());
    return FSE_OK;
}

// Fails for every path and also drops the file that was open, after which storage_file_get_error()
// gives FSE_NOT_EXIST.
bool storage_dir_open(File* file, const char*) {
    file->file.reset();
    return false;
}

bool storage_dir_read(File*, FileInfo*, char*, uint16_t) {
    return false;
}

FS_Error storage_common_rename(Storage*, const char*, const char*) {
    return FSE_DENIED;
}

bool storage_simply_remove(Storage*, const char*) {
    return false;
}

bool storage_simply_remove_recursive(Storage*, const char*) {
    return false;
}

FS_Error storage_common_fs_info(Storage*, const char*, uint64_t* total, uint64_t* free,
                                bool* is_read_only) {
    *total = *free = 0;
    *is_read_only = true;
    return FSE_OK;
}
