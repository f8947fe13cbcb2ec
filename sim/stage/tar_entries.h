/// The update stage's reading of a resources archive: a tar, plain or compressed with gzip.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sim {

struct TarEntry {
    std::string name;  ///< With the ustar prefix, if any.
    bool is_folder;
    std::vector<uint8_t> data;
};

/// Regular files and folders, in their order; nothing for bytes that are no such archive.
std::optional<std::vector<TarEntry>> read_tar(std::span<const uint8_t> archive);

}  // namespace sim
