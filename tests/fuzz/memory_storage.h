// A card in memory, behind the storage service's calls, for fuzz targets whose parsers read and
// write files: one thread, no volumes but the paths' own, letter case ignored as on the card.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

/// Each file and folder by its path, folded to lower case; a folder holds no bytes.
struct MemoryTree {
    struct Node {
        bool is_directory;
        std::vector<uint8_t> bytes;
    };
    std::map<std::string, Node> nodes;

    /// Empties the card, and puts a file there, its folders with it.
    void reset();
    void put(std::string_view path, std::string_view bytes);

    /// A path as the tree keys it; empty for one that the service refuses (relative, "..", or a
    /// control character).
    static std::string key_of(std::string_view path);
};

MemoryTree& memory_tree();

/// Called with the key of each path that is opened for writing or made a folder, before it is.
extern void (*memory_tree_on_write)(std::string_view path);

}  // namespace fuzz
