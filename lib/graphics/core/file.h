#pragma once

#include <optional>

#include "lib/graphics/api/fs.h"

namespace gfx {

/// As lv_fs_open() for reading, without the driver's read-ahead block: for a reader that reads each
/// part of the file once and whole, which the block would only copy, and which saves the block's
/// allocation and the driver's read of all of it (5 KiB on the device) for a header of a few bytes.
lv_fs_res_t open_for_whole_reads(lv_fs_file_t* file, const char* path);

/// A file open for reading. Everything fails on one that could not be opened.
class File {
public:
    enum class Reads { Any, Whole };

    explicit File(const char* path, Reads reads = Reads::Any) {
        if (reads == Reads::Whole) {
            open_for_whole_reads(&file_, path);
        } else {
            lv_fs_open(&file_, path, LV_FS_MODE_RD);
        }
    }
    ~File() { lv_fs_close(&file_); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    std::optional<uint32_t> size() {
        uint32_t size = 0;
        if (lv_fs_seek(&file_, 0, LV_FS_SEEK_END) != LV_FS_RES_OK) return std::nullopt;
        if (lv_fs_tell(&file_, &size) != LV_FS_RES_OK) return std::nullopt;
        return size;
    }

    /// False unless all the bytes were there.
    bool read_at(uint32_t offset, void* buffer, uint32_t size) {
        uint32_t done = 0;
        return lv_fs_seek(&file_, offset, LV_FS_SEEK_SET) == LV_FS_RES_OK &&
               lv_fs_read(&file_, buffer, size, &done) == LV_FS_RES_OK && done == size;
    }

private:
    lv_fs_file_t file_{};
};

}  // namespace gfx
