#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "applications/services/storage/storage.h"

namespace tar {

inline constexpr char kTag[] = "TarArch";
inline constexpr size_t kCopyBufferSize = 16384;
inline constexpr int kOpenAttempts = 10;
inline constexpr uint32_t kOpenRetryDelayMs = 25;

/// The archive's own file.
struct ArchiveFile {
    Storage* storage;
    OwnedFile handle;
    std::string path;

    /// Opening such a path as an entry would wait for ever for the archive to be closed.
    bool is_at(const char* other_path) const {
        return storage_common_equivalent_path(storage, path.c_str(), other_path);
    }
};

}  // namespace tar
