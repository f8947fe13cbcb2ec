/// The files on the eMMC. Every call may be made from any thread, and waits for the storage
/// service's answer. A null handle, service or path stops the system.
///
///     daxo::Record<Storage> storage{RECORD_STORAGE};
///     OwnedFile file{storage};
///     if (storage_file_open(file, "/data/notes.txt", FSAM_READ, FSOM_OPEN_EXISTING)) { ... }
///
/// Paths begin with a volume: "/ext", or "/bkp", which is read-only after a normal start. The
/// prefixes "/data" and "/assets" stand for the folders of the calling thread's application,
/// "/ext/apps_data/<id>" and "/ext/apps_assets/<id>". Behind the volume, letter case does not
/// matter. Any other path, and one with a ".." component or a control character, is
/// `FSE_INVALID_NAME`; a path on a volume that is not mounted is `FSE_NOT_READY`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/daxo/core/base.h"
#include "lib/daxo/core/pubsub.h"
#include "lib/daxo/owned.h"

inline constexpr char RECORD_STORAGE[] = "storage";

/// Holds the longest name of a file or directory, and its terminator.
inline constexpr size_t kStorageNameSize = 256;

struct Storage;

/// A file or a directory, used by one thread at a time. It can be opened and closed many times.
struct File;

enum FS_Error : uint8_t {
    FSE_OK,
    FSE_NOT_READY,
    FSE_EXIST,
    FSE_NOT_EXIST,
    FSE_INVALID_PARAMETER,
    FSE_DENIED,  ///< Also a full volume, and the removal of a directory that is not empty.
    FSE_INVALID_NAME,
    FSE_INTERNAL,  ///< Also a card error.
    FSE_NOT_IMPLEMENTED,
    FSE_ALREADY_OPEN,
};

enum FS_AccessMode : uint8_t {
    FSAM_READ = 1 << 0,
    FSAM_WRITE = 1 << 1,
    FSAM_READ_WRITE = FSAM_READ | FSAM_WRITE,
};
DAXO_FLAGS(FS_AccessMode);

enum FS_OpenMode : uint8_t {
    FSOM_OPEN_EXISTING = 1 << 0,
    FSOM_OPEN_ALWAYS = 1 << 1,    ///< Creates a missing file.
    FSOM_OPEN_APPEND = 1 << 2,    ///< The same, and starts at the end.
    FSOM_CREATE_NEW = 1 << 3,     ///< Fails on an existing file.
    FSOM_CREATE_ALWAYS = 1 << 4,  ///< Empties an existing file.
    FSOM_NONBLOCKING = 1 << 5,    ///< `FSE_ALREADY_OPEN` in place of waiting for another holder.
};
DAXO_FLAGS(FS_OpenMode);

enum FS_Flags : uint8_t { FSF_DIRECTORY = 1 << 0 };

struct FileInfo {
    uint8_t flags;
    uint64_t size;
};

bool file_info_is_dir(const FileInfo* info);

/// Two names for the same constant texts.
const char* storage_error_get_desc(FS_Error error);
const char* filesystem_api_error_get_desc(FS_Error error);

enum StorageEventType : uint8_t {
    // The card is soldered on, so these three are never published.
    StorageEventTypeCardMount,
    StorageEventTypeCardUnmount,
    StorageEventTypeCardMountError,

    StorageEventTypeFileClose,
    StorageEventTypeDirClose,
};

struct StorageEvent {
    StorageEventType type;
};

/// Carries `StorageEvent`. Subscribers run on the storage thread and may only signal.
DaxoPubSub* storage_get_pubsub(Storage* storage);

/// From now on the storage thread answers `thread` above that thread's priority, while the thread
/// waits: for one that a thread of its own priority may keep asking without ever blocking, as the
/// GUI thread does with the graphics library's render thread. For a handful of threads.
void storage_serve_above(Storage* storage, DaxoThreadId thread);

// Handles

File* storage_file_alloc(Storage* storage);

/// Closes the handle if it is open. A writer closes it first, to learn whether the data arrived.
void storage_file_free(File* file);

/// A handle that is freed with its owner.
class OwnedFile : public daxo::Owned<File, storage_file_free> {
public:
    explicit OwnedFile(Storage* storage) : Owned(storage_file_alloc(storage)) {}
};

/// True from an open on, even one that failed.
bool storage_file_is_open(File* file);
bool storage_file_is_dir(File* file);

/// The outcome of the handle's last operation, a close included.
FS_Error storage_file_get_error(File* file);
const char* storage_file_get_error_desc(File* file);

// Files

/// Readers share a file; a writer has it alone, however the path is spelt. Waits without limit for
/// the holders in its way, unless `open_mode` has `FSOM_NONBLOCKING`.
///
/// A failed open may hold the path too: close or free the handle in either case.
bool storage_file_open(File* file, const char* path, FS_AccessMode access_mode,
                       FS_OpenMode open_mode);

/// False when the last data could not be written, or the open had failed.
bool storage_file_close(File* file);

/// Both return the bytes moved: fewer at the end of the file, or with an error in the handle.
size_t storage_file_read(File* file, void* buff, size_t to_read);
size_t storage_file_write(File* file, const void* buff, size_t to_write);

/// Moves to `offset`, or forward by it. Past the end a reader stops there and a writer extends.
bool storage_file_seek(File* file, uint32_t offset, bool from_start);
uint64_t storage_file_tell(File* file);

/// Cuts the file at the position.
bool storage_file_truncate(File* file);
uint64_t storage_file_size(File* file);
bool storage_file_eof(File* file);

// Directories

/// A directory has one holder at a time; this waits for any other. Close it even after a failure.
bool storage_dir_open(File* file, const char* path);
bool storage_dir_close(File* file);

/// The next entry; either output may be null, and the name is cut to fit `name_length` bytes. False
/// with `FSE_NOT_EXIST` at the end.
bool storage_dir_read(File* file, FileInfo* fileinfo, char* name, uint16_t name_length);

// Paths

/// When the path's volume was last changed, in Unix seconds.
FS_Error storage_common_timestamp(Storage* storage, const char* path, uint32_t* timestamp);

/// `fileinfo` may be null. A volume's root has no entry, and is `FSE_INVALID_NAME`.
FS_Error storage_common_stat(Storage* storage, const char* path, FileInfo* fileinfo);

bool storage_common_exists(Storage* storage, const char* path);
bool storage_file_exists(Storage* storage, const char* path);
bool storage_dir_exists(Storage* storage, const char* path);

/// Removes a file or an empty directory. `FSE_ALREADY_OPEN` while anybody holds it.
FS_Error storage_common_remove(Storage* storage, const char* path);

/// Makes one directory. A volume's root is `FSE_EXIST`.
FS_Error storage_common_mkdir(Storage* storage, const char* path);

/// Copies a file or a whole tree to a path that does not exist. A failure leaves the files that
/// were copied whole.
FS_Error storage_common_copy(Storage* storage, const char* old_path, const char* new_path);

/// Removes a file at `new_path`, copies, and removes the source once the whole copy has succeeded.
FS_Error storage_common_rename(Storage* storage, const char* old_path, const char* new_path);

/// Whether both spell the same path on a mounted volume. It need not exist.
bool storage_common_equivalent_path(Storage* storage, const char* path1, const char* path2);

/// Replaces a leading "/data" or "/assets", and makes the application's data folder if it is meant.
void storage_common_resolve_path_and_ensure_app_directory(Storage* storage, DaxoString* path);

// Conveniences

/// True when the path is gone, or was never there.
bool storage_simply_remove(Storage* storage, const char* path);
bool storage_simply_remove_recursive(Storage* storage, const char* path);

/// True when the path was made, or was there. `mkpath` also makes the directories above it.
bool storage_simply_mkdir(Storage* storage, const char* path);
bool storage_simply_mkpath(Storage* storage, const char* path);

/// Reads at most `buf_sz - 1` bytes and fills the rest with zeros. 0 if the file cannot be opened.
size_t storage_simply_read_entire_file(Storage* storage, const char* path, void* buffer,
                                       size_t buf_sz);

/// At most `size_limit` bytes of a text file, for the caller to free; null if it cannot be opened.
DaxoString* storage_simply_read_entire_file_to_string(Storage* storage, const char* path,
                                                      size_t size_limit);

/// Replaces the file. True when all of `length`, which is not 0, has reached the card.
bool storage_simply_write_entire_file(Storage* storage, const char* path, const void* buffer,
                                      size_t length);

/// The first of "log", "log1", "log2", ... that is free in `dirname` with `fileextension` behind
/// it. The number is left out unless `max_len` exceeds the length of `filename`.
void storage_get_next_filename(Storage* storage, const char* dirname, const char* filename,
                               const char* fileextension, DaxoString* nextfilename,
                               uint8_t max_len);

// Volumes

enum SDFsType : uint8_t { FST_UNKNOWN, FST_FAT12, FST_FAT16, FST_FAT32, FST_EXFAT };

const char* sd_api_get_fs_type_text(SDFsType fs_type);

/// A volume, and the card that it is on.
struct SDInfo {
    SDFsType fs_type;
    uint32_t kb_total;
    uint32_t kb_free;
    uint16_t cluster_size;  ///< In sectors.
    uint16_t sector_size;
    char label[34];

    uint8_t manufacturer_id;
    char oem_id[3];
    char product_name[6];
    uint8_t product_revision_major;
    uint8_t product_revision_minor;
    uint32_t product_serial_number;
    uint8_t manufacturing_month;
    uint16_t manufacturing_year;
};

/// `FSE_OK` when the path's volume is mounted.
FS_Error storage_sd_status(Storage* storage, const char* path);
FS_Error storage_sd_info(Storage* storage, const char* path, SDInfo* info);

/// The bytes of the path's whole volume. The two sizes may be null.
FS_Error storage_common_fs_info(Storage* storage, const char* fs_path, uint64_t* total_space,
                                uint64_t* free_space, bool* is_read_only);

/// Formats the path's volume, mounted or not, and mounts it.
FS_Error storage_sd_format(Storage* storage, const char* path);

/// Partitions the card anew and formats both volumes, which must be writable; `path` must be "/".
/// Restart afterwards.
FS_Error storage_sd_make_filesystem(Storage* storage, const char* path);

void storage_backup_set_readonly(Storage* storage, bool readonly);

/// Writes out every file that is open for writing and stops serving: any later call waits for ever,
/// except a repeat of this one. The service does this by itself on `PowerEventShutdown`.
void storage_common_shutdown(Storage* storage);
