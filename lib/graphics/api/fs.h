/// Files, through drivers that the port registers. "C:/a" goes to drive 'C' as "/a", and so does
/// a path without a drive.
#pragma once

#include <cstdint>

#include "lib/graphics/api/types.h"

enum lv_fs_res_t {
    LV_FS_RES_OK = 0,
    LV_FS_RES_HW_ERR = 1,
    LV_FS_RES_NOT_EX = 3,
    LV_FS_RES_NOT_IMP = 9,
    LV_FS_RES_INV_PARAM = 11,
    LV_FS_RES_UNKNOWN = 12,
};

enum lv_fs_mode_t { LV_FS_MODE_WR = 1, LV_FS_MODE_RD = 2 };
enum lv_fs_whence_t { LV_FS_SEEK_SET, LV_FS_SEEK_CUR, LV_FS_SEEK_END };

struct lv_fs_drv_t {
    char letter;
    uint32_t cache_size;  ///< Bytes read ahead for each file opened for reading; 0 for none.
    bool (*ready_cb)(lv_fs_drv_t* drv);

    /// Returns the driver's handle, or null.
    void* (*open_cb)(lv_fs_drv_t* drv, const char* path, lv_fs_mode_t mode);
    lv_fs_res_t (*close_cb)(lv_fs_drv_t* drv, void* file);
    lv_fs_res_t (*read_cb)(lv_fs_drv_t* drv, void* file, void* buffer, uint32_t size,
                           uint32_t* done);
    lv_fs_res_t (*write_cb)(lv_fs_drv_t* drv, void* file, const void* buffer, uint32_t size,
                            uint32_t* done);
    lv_fs_res_t (*seek_cb)(lv_fs_drv_t* drv, void* file, uint32_t position, lv_fs_whence_t whence);
    lv_fs_res_t (*tell_cb)(lv_fs_drv_t* drv, void* file, uint32_t* position);

    void* (*dir_open_cb)(lv_fs_drv_t* drv, const char* path);
    lv_fs_res_t (*dir_read_cb)(lv_fs_drv_t* drv, void* dir, char* name, uint32_t name_size);
    lv_fs_res_t (*dir_close_cb)(lv_fs_drv_t* drv, void* dir);

    void* user_data;
};

struct lv_fs_file_cache_t;

struct lv_fs_file_t {
    void* file_d;
    lv_fs_drv_t* drv;
    lv_fs_file_cache_t* cache;
};

struct lv_fs_dir_t {
    void* dir_d;
    lv_fs_drv_t* drv;
};

void lv_fs_drv_init(lv_fs_drv_t* drv);
/// `drv` is kept, and replaces an earlier driver of its letter ('A' to 'Z').
void lv_fs_drv_register(lv_fs_drv_t* drv);

lv_fs_res_t lv_fs_open(lv_fs_file_t* file, const char* path, lv_fs_mode_t mode);
lv_fs_res_t lv_fs_close(lv_fs_file_t* file);
/// `done` may be null. Fewer bytes than asked for means the end of the file.
lv_fs_res_t lv_fs_read(lv_fs_file_t* file, void* buffer, uint32_t size, uint32_t* done);
lv_fs_res_t lv_fs_write(lv_fs_file_t* file, const void* buffer, uint32_t size, uint32_t* done);
lv_fs_res_t lv_fs_seek(lv_fs_file_t* file, uint32_t position, lv_fs_whence_t whence);
lv_fs_res_t lv_fs_tell(lv_fs_file_t* file, uint32_t* position);

lv_fs_res_t lv_fs_dir_open(lv_fs_dir_t* dir, const char* path);
lv_fs_res_t lv_fs_dir_read(lv_fs_dir_t* dir, char* name, uint32_t name_size);
lv_fs_res_t lv_fs_dir_close(lv_fs_dir_t* dir);
