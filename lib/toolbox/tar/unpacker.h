#pragma once

#include <vector>

#include "lib/toolbox/tar/archive_file.h"
#include "lib/toolbox/tar/header.h"
#include "lib/toolbox/tar/source.h"

namespace tar {

/// Decides which entries are extracted. Without a callback, all are.
struct Filter {
    tar_unpack_file_cb callback = nullptr;
    void* context = nullptr;
};

/// One pass through an archive that extracts it into a folder.
class Unpacker {
public:
    Unpacker(const ArchiveFile& archive, Source& source, const char* destination, Filter filter,
             TarArchiveNameConverter converter)
        : archive_(archive),
          source_(source),
          destination_(destination),
          filter_(filter),
          converter_(converter) {}

    bool run();

private:
    bool extract(const Entry& entry);
    bool extract_directory(const Entry& entry);
    bool extract_file(const Entry& entry);
    bool create(File* file, const char* path);
    bool copy_data(File* file, size_t size);

    const ArchiveFile& archive_;
    Source& source_;
    const char* destination_;
    Filter filter_;
    TarArchiveNameConverter converter_;
    std::vector<uint8_t> buffer_ = std::vector<uint8_t>(kCopyBufferSize);
};

}  // namespace tar
