/// The card as FatFs' one physical drive. Drive "0:/" is its first partition, "1:/" its second.
///
/// A module that includes this names `fatfs` under `USES`. FatFs is built for one thread.
#pragma once

#include <ff.h>
// After ff.h, whose types it uses.
#include <diskio.h>

#include <cstddef>

/// What stands behind FatFs' `disk_*` functions.
struct FatFsDiskDriver {
    DSTATUS (*driver_initialize)(BYTE pdrv);
    DSTATUS (*driver_status)(BYTE pdrv);
    DRESULT (*driver_read)(BYTE pdrv, BYTE* buff, LBA_t sector, UINT count);
    DRESULT (*driver_write)(BYTE pdrv, const BYTE* buff, LBA_t sector, UINT count);
    DRESULT (*driver_ioctl)(BYTE pdrv, BYTE cmd, void* buff);
};

extern const FatFsDiskDriver sd_fatfs_driver;

/// Takes the next drive and writes its prefix, 4 bytes with the terminator, to `path`. False, with
/// `path` untouched, when both are taken. There is one card, whatever `logical_unit_number` says.
bool fatfs_init(char* path, size_t logical_unit_number);
