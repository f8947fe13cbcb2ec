/*
 * Connects FatFs to the SD card. FatFs calls the disk functions, which forward through the driver
 * table to the SDMMC layer, and SDMMC errors come back as FatFs results. The drive number is
 * ignored throughout, as both volumes lie on the same card.
 */
#include "targets/k21/fatfs/fatfs.h"

#include <cstring>
#include <iterator>

#include "targets/k21/daxo_hal/daxo_hal_sdmmc.h"

namespace {

constexpr size_t kTimeoutMs = 10'000;
constexpr char kPrefixes[FF_VOLUMES][4] = {"0:/", "1:/"};

// Only grows: a drive once taken is never given back.
size_t drives_taken;

DRESULT result_of(DaxoHalSdError error) {
    return error == DaxoHalSdErrorNone ? RES_OK : RES_ERROR;
}

/// Bringing the card up is the storage service's business.
DSTATUS driver_initialize(BYTE) {
    return 0;
}

DSTATUS driver_status(BYTE) {
    return daxo_hal_sd_alive() ? 0 : STA_NOINIT;
}

DRESULT driver_read(BYTE, BYTE* buff, LBA_t sector, UINT count) {
    return result_of(daxo_hal_sdmmc_read_blocks(buff, sector, count, kTimeoutMs));
}

DRESULT driver_write(BYTE, const BYTE* buff, LBA_t sector, UINT count) {
    return result_of(daxo_hal_sdmmc_write_blocks(buff, sector, count, kTimeoutMs));
}

// The card is asked first for every command, so even a sync gives RES_NOTRDY when its information
// cannot be read. FatFs sets the type behind the buffer for each command, so the casts must keep
// these widths.
DRESULT driver_ioctl(BYTE, BYTE cmd, void* buff) {
    DaxoHalSdInfo info;
    if (daxo_hal_sdmmc_get_card_info(&info) != DaxoHalSdErrorNone) return RES_NOTRDY;

    switch (cmd) {
    case CTRL_SYNC:  // A write returns only when the card has finished it.
        return RES_OK;
    case GET_SECTOR_COUNT: *static_cast<LBA_t*>(buff) = info.logical_block_count; return RES_OK;
    case GET_SECTOR_SIZE: *static_cast<WORD*>(buff) = info.logical_block_size; return RES_OK;
    case GET_BLOCK_SIZE: *static_cast<DWORD*>(buff) = info.logical_block_size; return RES_OK;
    default: return RES_PARERR;
    }
}

}  // namespace

// Each pair is a physical drive and a partition counted from 1, so volume 1 is partition 2 of
// drive 0. FatFs adds the partition's start itself, and the sectors that reach the driver count
// from the start of the card.
PARTITION VolToPart[FF_VOLUMES] = {{0, 1}, {0, 2}};

const FatFsDiskDriver sd_fatfs_driver = {driver_initialize, driver_status, driver_read,
                                         driver_write, driver_ioctl};

bool fatfs_init(char* path, size_t) {
    // The first call gives "0:/", the second "1:/", and from the third on the count is 2 and the
    // call fails.
    if (drives_taken == std::size(kPrefixes)) return false;
    strcpy(path, kPrefixes[drives_taken++]);
    return true;
}

DSTATUS disk_initialize(BYTE pdrv) {
    return sd_fatfs_driver.driver_initialize(pdrv);
}

DSTATUS disk_status(BYTE pdrv) {
    return sd_fatfs_driver.driver_status(pdrv);
}

DRESULT disk_read(BYTE pdrv, BYTE* buff, LBA_t sector, UINT count) {
    return sd_fatfs_driver.driver_read(pdrv, buff, sector, count);
}

DRESULT disk_write(BYTE pdrv, const BYTE* buff, LBA_t sector, UINT count) {
    return sd_fatfs_driver.driver_write(pdrv, buff, sector, count);
}

DRESULT disk_ioctl(BYTE pdrv, BYTE cmd, void* buff) {
    return sd_fatfs_driver.driver_ioctl(pdrv, cmd, buff);
}
