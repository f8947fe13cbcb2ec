#include "applications/services/storage/fat.h"

#include <diskio.h>
#include <strings.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "applications/services/storage/fat_names.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_sdmmc.h"
#include "targets/k21/fatfs/fatfs.h"
#include "targets/k21/fatfs/partitions.h"

FS_Error storage_ext_parse_error(FRESULT result) {
    switch (result) {
    case FR_OK: return FSE_OK;
    case FR_NOT_READY: return FSE_NOT_READY;
    case FR_NO_FILE:
    case FR_NO_PATH:
    case FR_NO_FILESYSTEM: return FSE_NOT_EXIST;
    case FR_INVALID_NAME: return FSE_INVALID_NAME;
    case FR_DENIED: return FSE_DENIED;
    case FR_EXIST: return FSE_EXIST;
    case FR_INVALID_OBJECT:
    case FR_INVALID_PARAMETER: return FSE_INVALID_PARAMETER;
    default: return FSE_INTERNAL;
    }
}

namespace storage {
namespace {

constexpr char kTag[] = "StorageExt";
constexpr char kLabel[] = "Pellarn SD";
constexpr uint16_t kSectorSize = 512;
constexpr BYTE kCard = 0;

struct OpenModeRow {
    FS_OpenMode mode;
    BYTE flag;
};

constexpr OpenModeRow kOpenModes[] = {
    {FSOM_OPEN_ALWAYS, FA_OPEN_ALWAYS},
    {FSOM_OPEN_APPEND, FA_OPEN_APPEND},
    {FSOM_CREATE_NEW, FA_CREATE_NEW},
    {FSOM_CREATE_ALWAYS, FA_CREATE_ALWAYS},
};

FileInfo info_of(const FILINFO& entry) {
    return {entry.fattrib & AM_DIR ? uint8_t{FSF_DIRECTORY} : uint8_t{0}, entry.fsize};
}

SDFsType type_of(const FATFS& fs) {
    static_assert(FS_FAT12 == FST_FAT12 && FS_FAT16 == FST_FAT16 && FS_FAT32 == FST_FAT32 &&
                  FS_EXFAT == FST_EXFAT);
    return fs.fs_type <= FST_EXFAT ? SDFsType(fs.fs_type) : FST_UNKNOWN;
}

/// In steps of 512 KiB, rounded down.
uint32_t kibibytes(uint64_t sectors) {
    return sectors / 1024 * kSectorSize;
}

FRESULT make_file_system(const char* drive, BYTE formats) {
    const MKFS_PARM options{.fmt = formats};
    std::vector<BYTE> work(kSectorSize);
    return f_mkfs(drive, &options, work.data(), work.size());
}

void add_card_identity(SDInfo& info) {
    DaxoHalSdInfo card;
    if (daxo_hal_sdmmc_get_card_info(&card) != DaxoHalSdErrorNone) return;
    static_assert(sizeof(card.oem_id) == sizeof(info.oem_id) &&
                  sizeof(card.product_name) == sizeof(info.product_name));
    info.manufacturer_id = card.manufacturer_id;
    std::ranges::copy(card.oem_id, info.oem_id);
    std::ranges::copy(card.product_name, info.product_name);
    info.product_revision_major = card.product_revision_major;
    info.product_revision_minor = card.product_revision_minor;
    info.product_serial_number = card.product_serial_number;
    info.manufacturing_month = card.manufacturing_month;
    info.manufacturing_year = card.manufacturing_year;
}

}  // namespace

FatVolume::FatVolume(size_t drive) {
    daxo_check(fatfs_init(prefix_, drive));
}

const char* FatVolume::with_drive(std::string_view path) {
    return path_.assign(prefix_).append(path).c_str();
}

bool FatVolume::may_have_short_name(std::string_view path) const {
    return fs_.fs_type != FS_EXFAT && path.find('~') != path.npos;
}

std::string FatVolume::with_long_names(std::string_view path) {
    std::string expanded;
    while (!path.empty()) {
        const std::string name = long_name(expanded, take_name(path));
        expanded.append("/").append(name);
    }
    return expanded;
}

std::string FatVolume::long_name(std::string_view directory, std::string_view name) {
    std::string found{without_trailing_dots(name)};
    DIR entries;
    if (!may_have_short_name(name) || f_opendir(&entries, with_drive(directory)) != FR_OK) {
        return std::string{name};
    }
    for (FILINFO entry; f_readdir(&entries, &entry) == FR_OK && entry.fname[0];) {
        if (strcasecmp(entry.altname, found.c_str()) != 0) continue;
        found = entry.fname;
        break;
    }
    f_closedir(&entries);
    return found;
}

FS_Error FatVolume::mount() {
    const FRESULT result = f_mount(&fs_, prefix_, true);
    if (result == FR_OK) status_ = StorageStatusOK;
    return storage_ext_parse_error(result);
}

bool FatVolume::answers() {
    const auto sector = std::make_unique_for_overwrite<BYTE[]>(kSectorSize);
    return disk_read(fs_.pdrv, sector.get(), fs_.volbase, 1) == RES_OK;
}

FS_Error FatVolume::unmount() {
    const FRESULT result = f_unmount(prefix_);
    if (result == FR_OK) status_ = StorageStatusNotReady;
    return storage_ext_parse_error(result);
}

FS_Error FatVolume::format() {
    FRESULT result = make_file_system(prefix_, FM_ANY);
    status_ = StorageStatusNotAccessible;
    if (result != FR_OK) return storage_ext_parse_error(result);

    status_ = StorageStatusNoFS;
    // FatFs labels only a volume whose object it knows, and this one may never have been mounted.
    f_mount(&fs_, prefix_, false);
    // With the prefix's slash, FatFs would refuse the label.
    result = f_setlabel(path_.assign(prefix_, 2).append(kLabel).c_str());
    if (result != FR_OK) return storage_ext_parse_error(result);

    status_ = StorageStatusNotMounted;
    return mount();
}

FRESULT FatVolume::count_sectors(Sectors& sectors) {
    constexpr DWORD kReservedFatEntries = 2;
    DWORD free_clusters = 0;
    FATFS* same = nullptr;
    const FRESULT result = f_getfree(prefix_, &free_clusters, &same);
    if (result == FR_OK) {
        sectors = {uint64_t{fs_.n_fatent - kReservedFatEntries} * fs_.csize,
                   uint64_t{free_clusters} * fs_.csize};
    }
    return result;
}

FS_Error FatVolume::space(uint64_t* total_bytes, uint64_t* free_bytes) {
    Sectors sectors{};
    const FRESULT result = count_sectors(sectors);
    if (total_bytes) *total_bytes = sectors.total * kSectorSize;
    if (free_bytes) *free_bytes = sectors.free * kSectorSize;
    return storage_ext_parse_error(result);
}

FS_Error FatVolume::info(SDInfo& info) {
    info = {};
    Sectors sectors{};
    FRESULT result = f_getlabel(prefix_, info.label, nullptr);
    if (result == FR_OK) result = count_sectors(sectors);
    if (result == FR_OK) {
        info.fs_type = type_of(fs_);
        info.kb_total = kibibytes(sectors.total);
        info.kb_free = kibibytes(sectors.free);
        info.cluster_size = fs_.csize;
        info.sector_size = kSectorSize;
    }
    add_card_identity(info);
    return storage_ext_parse_error(result);
}

FS_Error FatVolume::stat(std::string_view path, FileInfo* info) {
    FILINFO entry{};
    const FRESULT result = f_stat(with_drive(path), &entry);
    if (info) *info = info_of(entry);
    return storage_ext_parse_error(result);
}

FS_Error FatVolume::remove(std::string_view path) {
    return storage_ext_parse_error(f_unlink(with_drive(path)));
}

FS_Error FatVolume::mkdir(std::string_view path) {
    return storage_ext_parse_error(f_mkdir(with_drive(path)));
}

FS_Error FatFile::open(const char* path, FS_AccessMode access_mode, FS_OpenMode open_mode) {
    BYTE flags = 0;
    if (access_mode & FSAM_READ) flags |= FA_READ;
    if (access_mode & FSAM_WRITE) flags |= FA_WRITE;
    for (const OpenModeRow& row : kOpenModes) {
        if (open_mode & row.mode) flags |= row.flag;
    }
    return storage_ext_parse_error(f_open(&file_, path, flags));
}

FS_Error FatFile::close() {
    return storage_ext_parse_error(f_close(&file_));
}

FS_Error FatFile::read(std::span<uint8_t> buffer, size_t& moved) {
    UINT count = 0;
    const FRESULT result = f_read(&file_, buffer.data(), buffer.size(), &count);
    moved = count;
    return storage_ext_parse_error(result);
}

FS_Error FatFile::write(std::span<const uint8_t> data, size_t& moved) {
    UINT count = 0;
    const FRESULT result = f_write(&file_, data.data(), data.size(), &count);
    moved = count;
    // To FatFs, a full volume is a short write and no error.
    return result == FR_OK && moved < data.size() ? FSE_DENIED : storage_ext_parse_error(result);
}

FS_Error FatFile::seek(uint64_t position) {
    return storage_ext_parse_error(f_lseek(&file_, position));
}

FS_Error FatFile::truncate() {
    return storage_ext_parse_error(f_truncate(&file_));
}

FS_Error FatFile::sync() {
    return storage_ext_parse_error(f_sync(&file_));
}

FS_Error FatDirectory::open(const char* path) {
    return storage_ext_parse_error(f_opendir(&directory_, path));
}

FS_Error FatDirectory::close() {
    return storage_ext_parse_error(f_closedir(&directory_));
}

FS_Error FatDirectory::read(FileInfo* info, std::span<char> name) {
    FILINFO entry{};
    const FRESULT result = f_readdir(&directory_, &entry);
    const std::string_view found = entry.fname;
    if (info) *info = info_of(entry);
    if (!name.empty()) name[found.copy(name.data(), name.size() - 1)] = '\0';
    return result == FR_OK && found.empty() ? FSE_NOT_EXIST : storage_ext_parse_error(result);
}

FS_Error repartition() {
    LBA_t sectors = 0;
    if (const DRESULT result = disk_ioctl(kCard, GET_SECTOR_COUNT, &sectors); result != RES_OK) {
        DAXO_LOG_E(kTag, "disk_ioctl failed: %d", result);
        return FSE_INTERNAL;
    }

    const LBA_t sizes[] = {kBackupPartitionSectors, sectors - kBackupPartitionSectors, 0, 0};
    std::vector<BYTE> work(kSectorSize);
    if (const FRESULT result = f_fdisk(kCard, sizes, work.data()); result != FR_OK) {
        DAXO_LOG_E(kTag, "f_fdisk failed: %d", result);
        return storage_ext_parse_error(result);
    }

    for (const char* drive : {"0:/", "1:/"}) {
        if (const FRESULT result = make_file_system(drive, FM_EXFAT); result != FR_OK) {
            DAXO_LOG_E(kTag, "f_mkfs \"%s\" failed: %d", drive, result);
            return storage_ext_parse_error(result);
        }
    }
    return FSE_OK;
}

}  // namespace storage
