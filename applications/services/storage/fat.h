/// FatFs in the service's terms. The storage thread only.
#pragma once

#include <ff.h>

#include <span>
#include <string>
#include <string_view>

#include "applications/services/storage/resolved_path.h"
#include "applications/services/storage/storage.h"

enum StorageStatus : uint8_t {
    StorageStatusOK,
    StorageStatusNotReady,
    StorageStatusNotMounted,
    StorageStatusNoFS,
    StorageStatusNotAccessible,
    StorageStatusErrorInternal,
};

const char* storage_data_status_text(StorageStatus status);
FS_Error storage_ext_parse_error(FRESULT result);

namespace storage {

/// One partition of the card. The paths that it takes begin at its root.
class FatVolume : daxo::Pinned {
public:
    /// Links the card as FatFs's next drive, which must be `drive`.
    explicit FatVolume(size_t drive);

    StorageStatus status() const { return status_; }

    /// Whether the card still answers for the mounted volume. FatFs keeps the sectors that it
    /// read last, and would answer from them for a card that has died since.
    bool answers();

    FS_Error mount();
    FS_Error unmount();

    /// Leaves the volume mounted, or else in the status that tells how far it got.
    FS_Error format();

    /// Each of the two sizes may be null.
    FS_Error space(uint64_t* total_bytes, uint64_t* free_bytes);
    FS_Error info(SDInfo& info);

    FS_Error stat(std::string_view path, FileInfo* info);
    FS_Error remove(std::string_view path);
    FS_Error mkdir(std::string_view path);

    /// Outside exFAT, a long name has a second spelling such as "LONGNA~1.TXT".
    bool may_have_short_name(std::string_view path) const;
    std::string with_long_names(std::string_view path);

    /// The path as FatFs wants it, valid until the next call on the volume.
    const char* with_drive(std::string_view path);
    void forget_long_path() { storage::forget_long_path(path_); }

private:
    struct Sectors {
        uint64_t total;
        uint64_t free;
    };

    FRESULT count_sectors(Sectors& sectors);
    std::string long_name(std::string_view directory, std::string_view name);

    FATFS fs_{};
    char prefix_[4]{};
    std::string path_;
    StorageStatus status_ = StorageStatusNotReady;
};

/// After a failed open every operation fails, or reports an empty file.
class FatFile : daxo::Pinned {
public:
    FS_Error open(const char* path, FS_AccessMode access_mode, FS_OpenMode open_mode);
    FS_Error close();

    FS_Error read(std::span<uint8_t> buffer, size_t& moved);
    FS_Error write(std::span<const uint8_t> data, size_t& moved);
    FS_Error seek(uint64_t position);
    FS_Error truncate();
    FS_Error sync();

    uint64_t tell() const { return f_tell(&file_); }
    uint64_t size() const { return f_size(&file_); }

private:
    FIL file_{};
};

class FatDirectory : daxo::Pinned {
public:
    FS_Error open(const char* path);
    FS_Error close();

    /// `FSE_NOT_EXIST` at the end. `info` may be null and `name` empty.
    FS_Error read(FileInfo* info, std::span<char> name);

private:
    DIR directory_{};
};

/// Gives the card a new partition table and two empty exFAT volumes. Mounts neither.
FS_Error repartition();

}  // namespace storage
