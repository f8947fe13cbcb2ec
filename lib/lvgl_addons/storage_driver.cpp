#include "lib/lvgl_addons/storage_driver.h"

#include <algorithm>

#include "applications/services/storage/storage.h"
#include "lib/daxo/core/record.h"
#include "lib/graphics/lvgl.h"
#include "lib/lvgl_addons/os.h"

namespace {

constexpr uint32_t kReadCacheSize = 5120;

Storage* storage_of(const lv_fs_drv_t* driver) {
    return static_cast<Storage*>(driver->user_data);
}

File* file_of(void* handle) {
    return static_cast<File*>(handle);
}

lv_fs_res_t result_of(bool ok) {
    return ok ? LV_FS_RES_OK : LV_FS_RES_HW_ERR;
}

void* open_file(lv_fs_drv_t* driver, const char* path, lv_fs_mode_t mode) {
    OwnedFile file{storage_of(driver)};
    const FS_AccessMode access = mode == LV_FS_MODE_RD ? FSAM_READ : FSAM_READ_WRITE;
    const bool opened =
        storage_file_open(file, path, access, FSOM_OPEN_EXISTING | FSOM_NONBLOCKING);
    return opened ? file.release() : nullptr;
}

lv_fs_res_t close_file(lv_fs_drv_t*, void* handle) {
    const bool closed = storage_file_close(file_of(handle));
    storage_file_free(file_of(handle));
    return result_of(closed);
}

lv_fs_res_t read_file(lv_fs_drv_t*, void* handle, void* buffer, uint32_t size, uint32_t* done) {
    *done = storage_file_read(file_of(handle), buffer, size);
    return result_of(storage_file_get_error(file_of(handle)) == FSE_OK);
}

lv_fs_res_t write_file(lv_fs_drv_t*, void* handle, const void* buffer, uint32_t size,
                       uint32_t* done) {
    *done = storage_file_write(file_of(handle), buffer, size);
    return result_of(storage_file_get_error(file_of(handle)) == FSE_OK);
}

uint32_t from_start(File* file, uint32_t position, lv_fs_whence_t whence) {
    switch (whence) {
    case LV_FS_SEEK_SET: return position;
    case LV_FS_SEEK_CUR: return storage_file_tell(file) + position;
    case LV_FS_SEEK_END: return std::max<uint64_t>(storage_file_size(file), position) - position;
    }
    return 0;
}

lv_fs_res_t seek_file(lv_fs_drv_t*, void* handle, uint32_t position, lv_fs_whence_t whence) {
    File* file = file_of(handle);
    return result_of(storage_file_seek(file, from_start(file, position, whence), true));
}

lv_fs_res_t tell_file(lv_fs_drv_t*, void* handle, uint32_t* position) {
    *position = storage_file_tell(file_of(handle));
    return LV_FS_RES_OK;
}

void* open_dir(lv_fs_drv_t* driver, const char* path) {
    OwnedFile dir{storage_of(driver)};
    return storage_dir_open(dir, path) ? dir.release() : nullptr;
}

lv_fs_res_t read_dir(lv_fs_drv_t*, void* handle, char* name, uint32_t name_size) {
    const auto size = uint16_t(std::min<size_t>(name_size, kStorageNameSize));
    return result_of(storage_dir_read(file_of(handle), nullptr, name, size));
}

lv_fs_res_t close_dir(lv_fs_drv_t*, void* handle) {
    const bool closed = storage_dir_close(file_of(handle));
    storage_file_free(file_of(handle));
    return result_of(closed);
}

constinit lv_fs_drv_t lv_storage_fs_driver{
    .letter = 'C',
    .cache_size = kReadCacheSize,
    .open_cb = open_file,
    .close_cb = close_file,
    .read_cb = read_file,
    .write_cb = write_file,
    .seek_cb = seek_file,
    .tell_cb = tell_file,
    .dir_open_cb = open_dir,
    .dir_read_cb = read_dir,
    .dir_close_cb = close_dir,
};

}  // namespace

void lv_storage_driver_init() {
    auto* storage = static_cast<Storage*>(daxo_record_open(RECORD_STORAGE));
    // The render thread opens image files while the GUI thread keeps asking it for the frame.
    for (const DaxoThreadId thread : lv_port_threads()) storage_serve_above(storage, thread);
    lv_storage_fs_driver.user_data = storage;
    lv_fs_drv_register(&lv_storage_fs_driver);
}
