/*
 * Reaches files and directories through drivers registered by drive letter. Opening picks the
 * driver from the path and stores it in the handle for later calls; a failed open or a close
 * leaves it null, and such calls then return an error. Files that lv_fs_open() opens for reading
 * get a read-ahead block: most seeks then only move a position kept here, and reads are served
 * from the block, which is refilled as needed or bypassed for large requests.
 */
#include "lib/graphics/api/fs.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "lib/graphics/core/file.h"
#include "lib/graphics/core/memory.h"

/// With a cache, the reader's position is kept here and the driver's is set before each read.
struct lv_fs_file_cache_t {
    gfx::Bytes bytes;
    // File offset of bytes[0]; `size` counts the valid bytes from there, which can be fewer than
    // the block holds.
    uint32_t start = 0;
    uint32_t size = 0;
    uint32_t position = 0;
};

namespace {

constexpr char kDefaultDrive = 'C';

// Indexed by letter from A. Only the pointer is kept, so a driver's structure must outlive its use
// here.
constinit std::array<lv_fs_drv_t*, 26> drivers{};

bool is_drive(char letter) {
    return letter >= 'A' && letter <= 'Z';
}

/// Takes the drive off the front of `path`.
lv_fs_drv_t* take_driver(const char*& path) {
    char letter = kDefaultDrive;
    // "A:/x" goes to drive A as "/x"; a path without a drive goes whole to the default drive.
    if (is_drive(path[0]) && path[1] == ':') {
        letter = path[0];
        path += 2;
    }
    lv_fs_drv_t* driver = drivers[letter - 'A'];
    return driver && (!driver->ready_cb || driver->ready_cb(driver)) ? driver : nullptr;
}

template <typename Callback, typename... Arguments>
lv_fs_res_t call(lv_fs_drv_t* driver, Callback lv_fs_drv_t::*callback, Arguments... arguments) {
    if (!driver) return LV_FS_RES_INV_PARAM;
    return driver->*callback ? (driver->*callback)(driver, arguments...) : LV_FS_RES_NOT_IMP;
}

lv_fs_res_t read_at(lv_fs_file_t* file, uint32_t at, void* buffer, uint32_t size, uint32_t* done) {
    *done = 0;
    const lv_fs_res_t result =
        call(file->drv, &lv_fs_drv_t::seek_cb, file->file_d, at, LV_FS_SEEK_SET);
    if (result != LV_FS_RES_OK) return result;
    return call(file->drv, &lv_fs_drv_t::read_cb, file->file_d, buffer, size, done);
}

uint32_t take_cached(lv_fs_file_cache_t& cache, uint8_t* buffer, uint32_t size) {
    // A position before the block wraps to a huge unsigned offset, so one comparison rejects both
    // sides: start 1000 and position 900 give 4294967196.
    const uint32_t offset = cache.position - cache.start;
    if (offset >= cache.size) return 0;
    const uint32_t count = std::min(size, cache.size - offset);
    memcpy(buffer, &cache.bytes[offset], count);
    cache.position += count;
    return count;
}

lv_fs_res_t read_cached(lv_fs_file_t* file, uint8_t* buffer, uint32_t size, uint32_t* done) {
    lv_fs_file_cache_t& cache = *file->cache;
    *done = take_cached(cache, buffer, size);
    const uint32_t missing = size - *done;
    if (missing == 0) return LV_FS_RES_OK;

    // A remainder of at least a block goes straight into the caller's buffer. The block keeps its
    // contents, which stay valid for their own range.
    if (missing >= file->drv->cache_size) {
        uint32_t count;
        const lv_fs_res_t result = read_at(file, cache.position, buffer + *done, missing, &count);
        cache.position += count;
        *done += count;
        return result;
    }
    cache.start = cache.position;
    // read_at() zeroes cache.size first, so after a failed seek no old bytes pass for those at the
    // new start. With a 512-byte block at 0 and 100 bytes wanted at 500, 12 come from the old
    // contents and 88 from the new.
    const lv_fs_res_t result =
        read_at(file, cache.start, cache.bytes.get(), file->drv->cache_size, &cache.size);
    *done += take_cached(cache, buffer + *done, missing);
    return result;
}

}  // namespace

void lv_fs_drv_init(lv_fs_drv_t* drv) {
    *drv = {};
}

void lv_fs_drv_register(lv_fs_drv_t* drv) {
    LV_ASSERT_MSG(is_drive(drv->letter), "Drives are A to Z");
    drivers[drv->letter - 'A'] = drv;
}

namespace {

lv_fs_res_t open(lv_fs_file_t* file, const char* path, lv_fs_mode_t mode, bool read_ahead) {
    *file = {};
    lv_fs_drv_t* driver = take_driver(path);
    if (!driver) return LV_FS_RES_NOT_EX;
    if (!driver->open_cb) return LV_FS_RES_NOT_IMP;
    file->file_d = driver->open_cb(driver, path, mode);
    if (!file->file_d) return LV_FS_RES_UNKNOWN;
    file->drv = driver;
    if (!read_ahead) return LV_FS_RES_OK;
    // Without memory for the block the file still works, each read going to the driver.
    if (gfx::Bytes bytes = gfx::try_allocate(driver->cache_size)) {
        file->cache = new lv_fs_file_cache_t{std::move(bytes)};
    }
    return LV_FS_RES_OK;
}

}  // namespace

lv_fs_res_t lv_fs_open(lv_fs_file_t* file, const char* path, lv_fs_mode_t mode) {
    // Writes do not update the block, so only files opened purely for reading get one.
    return open(file, path, mode, mode == LV_FS_MODE_RD);
}

lv_fs_res_t gfx::open_for_whole_reads(lv_fs_file_t* file, const char* path) {
    return open(file, path, LV_FS_MODE_RD, false);
}

lv_fs_res_t lv_fs_close(lv_fs_file_t* file) {
    const lv_fs_res_t result = call(file->drv, &lv_fs_drv_t::close_cb, file->file_d);
    // Freed whatever the driver answered; the reset that follows keeps a second close from freeing
    // it again.
    delete file->cache;
    *file = {};
    return result;
}

lv_fs_res_t lv_fs_read(lv_fs_file_t* file, void* buffer, uint32_t size, uint32_t* done) {
    uint32_t count = 0;
    const lv_fs_res_t result =
        file->cache ? read_cached(file, static_cast<uint8_t*>(buffer), size, &count)
                    : call(file->drv, &lv_fs_drv_t::read_cb, file->file_d, buffer, size, &count);
    if (done) *done = count;
    return result;
}

lv_fs_res_t lv_fs_write(lv_fs_file_t* file, const void* buffer, uint32_t size, uint32_t* done) {
    uint32_t count = 0;
    const lv_fs_res_t result =
        call(file->drv, &lv_fs_drv_t::write_cb, file->file_d, buffer, size, &count);
    if (done) *done = count;
    return result;
}

lv_fs_res_t lv_fs_seek(lv_fs_file_t* file, uint32_t position, lv_fs_whence_t whence) {
    lv_fs_file_cache_t* cache = file->cache;
    // The position is not checked against the file's length here. The end is the driver's to find,
    // so LV_FS_SEEK_END asks it and reads the resulting position back.
    if (cache && whence != LV_FS_SEEK_END) {
        cache->position = position + (whence == LV_FS_SEEK_CUR ? cache->position : 0);
        return LV_FS_RES_OK;
    }
    const lv_fs_res_t result =
        call(file->drv, &lv_fs_drv_t::seek_cb, file->file_d, position, whence);
    if (!cache || result != LV_FS_RES_OK) return result;
    return call(file->drv, &lv_fs_drv_t::tell_cb, file->file_d, &cache->position);
}

lv_fs_res_t lv_fs_tell(lv_fs_file_t* file, uint32_t* position) {
    // With a cache the driver is ahead: after 4 bytes read from a fresh 512-byte block at 0 it
    // stands at 512, the caller at 4.
    if (!file->cache) return call(file->drv, &lv_fs_drv_t::tell_cb, file->file_d, position);
    *position = file->cache->position;
    return LV_FS_RES_OK;
}

lv_fs_res_t lv_fs_dir_open(lv_fs_dir_t* dir, const char* path) {
    *dir = {};
    lv_fs_drv_t* driver = take_driver(path);
    if (!driver) return LV_FS_RES_NOT_EX;
    if (!driver->dir_open_cb) return LV_FS_RES_NOT_IMP;
    dir->dir_d = driver->dir_open_cb(driver, path);
    if (!dir->dir_d) return LV_FS_RES_UNKNOWN;
    dir->drv = driver;
    return LV_FS_RES_OK;
}

lv_fs_res_t lv_fs_dir_read(lv_fs_dir_t* dir, char* name, uint32_t name_size) {
    // There must be room for the terminator, which is written first so that no old name remains if
    // the driver writes nothing.
    if (name_size == 0) return LV_FS_RES_INV_PARAM;
    name[0] = '\0';
    return call(dir->drv, &lv_fs_drv_t::dir_read_cb, dir->dir_d, name, name_size);
}

lv_fs_res_t lv_fs_dir_close(lv_fs_dir_t* dir) {
    const lv_fs_res_t result = call(dir->drv, &lv_fs_drv_t::dir_close_cb, dir->dir_d);
    *dir = {};
    return result;
}
