#include "tools/factory_image/disk.h"

#include <fcntl.h>
#include <ff.h>
#include <unistd.h>
// After ff.h, whose types it uses.
#include <diskio.h>

#include <cstring>

namespace {

constexpr off_t kSectorSize = FF_MAX_SS;

/// What the firmware's disk driver reports, so that both lay a volume out alike.
constexpr DWORD kEraseBlockSectors = 512;

int image = -1;

}  // namespace

bool disk_open(const char* path) {
    image = open(path, O_RDWR);
    return image >= 0;
}

bool disk_create(const char* path, uint32_t sectors) {
    image = open(path, O_RDWR | O_CREAT | O_TRUNC, 0666);
    return image >= 0 && ftruncate(image, sectors * kSectorSize) == 0;
}

PARTITION VolToPart[FF_VOLUMES] = {{0, 1}, {0, 2}};

DSTATUS disk_initialize(BYTE) {
    return 0;
}

DSTATUS disk_status(BYTE) {
    return 0;
}

DRESULT disk_read(BYTE, BYTE* buffer, LBA_t sector, UINT count) {
    const ssize_t size = count * kSectorSize;
    return pread(image, buffer, size, sector * kSectorSize) == size ? RES_OK : RES_ERROR;
}

// Formatting writes megabytes of zeros. Leaving alone what would not change keeps the file sparse.
DRESULT disk_write(BYTE drive, const BYTE* data, LBA_t sector, UINT count) {
    for (; count > 0; --count, ++sector, data += kSectorSize) {
        BYTE present[kSectorSize];
        if (disk_read(drive, present, sector, 1) != RES_OK) return RES_ERROR;
        if (memcmp(present, data, kSectorSize) == 0) continue;
        if (pwrite(image, data, kSectorSize, sector * kSectorSize) != kSectorSize) return RES_ERROR;
    }
    return RES_OK;
}

DRESULT disk_ioctl(BYTE, BYTE command, void* result) {
    switch (command) {
    case CTRL_SYNC: break;
    case GET_SECTOR_COUNT:
        *static_cast<LBA_t*>(result) = lseek(image, 0, SEEK_END) / kSectorSize;
        break;
    case GET_BLOCK_SIZE: *static_cast<DWORD*>(result) = kEraseBlockSectors; break;
    default: return RES_PARERR;
    }
    return RES_OK;
}
