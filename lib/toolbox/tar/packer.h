#pragma once

#include <span>
#include <string_view>

#include "lib/toolbox/tar/archive_file.h"
#include "lib/toolbox/tar/header.h"

namespace tar {

/// Appends entries to an archive whose file is open for writing.
class Packer {
public:
    explicit Packer(const ArchiveFile& archive) : archive_(archive) {}

    bool begin_entry(std::string_view name, uint64_t size, char type);
    bool add_data(std::span<const uint8_t> data);
    bool end_entry();

    bool add_file(const char* path, std::string_view name, uint64_t size);
    bool add_folder(const char* path, const char* prefix);

    /// Ends the archive and closes its file.
    bool finish();

private:
    bool write(const void* data, size_t size);
    bool write_zeros(size_t count);

    const ArchiveFile& archive_;
    Header header_;
    size_t data_left_ = 0;
    size_t padding_left_ = 0;

    /// After a short write the records no longer line up, so nothing more may be added.
    bool is_broken_ = false;
};

}  // namespace tar
