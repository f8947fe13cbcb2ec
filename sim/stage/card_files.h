/// The card's two volumes as the update stage reads and writes them: with a FatFs of its own, on
/// the card's memory directly. One at a time in a process.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/board/card_memory.h"

namespace sim {

class CardFiles {
public:
    /// Mounts "/bkp" and "/ext"; `mounted` tells whether both could be.
    explicit CardFiles(CardMemory& memory);
    ~CardFiles();

    bool mounted() const { return mounted_; }

    /// Paths as the firmware spells them, "/ext/a/b", or as FatFs does, "1:/a/b". Files of more
    /// than `limit` bytes are not read.
    std::optional<std::vector<uint8_t>> read(const std::string& path, size_t limit);

    /// Makes the folders on the way. False when the card refuses.
    bool write(const std::string& path, const std::vector<uint8_t>& bytes);

    /// "1:/a/b" for "/ext/a/b"; empty for a path on neither volume.
    static std::string drive_path(const std::string& path);

private:
    bool make_folders(const std::string& drive_path);

    CardMemory& memory_;
    bool mounted_ = false;
};

}  // namespace sim
