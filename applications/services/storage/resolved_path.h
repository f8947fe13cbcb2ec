#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum StorageType : uint8_t { ST_BKP, ST_EXT, ST_MAX };

namespace storage {

/// Equal for all spellings that FatFs takes for one path on a volume; empty for the volume's root.
using PathKey = std::u32string;

/// A path as a client gave it, with the application that its aliases stand for.
struct ClientPath {
    const char* text;
    const char* appid;
};

/// What most paths fit in: buffers grown past it are given back after each request.
inline constexpr size_t kUsualPathSize = 256;

/// Empties `text`, and gives back what a path longer than most made it take.
template <typename Text>
void forget_long_path(Text& text) {
    if (text.capacity() <= kUsualPathSize) return;
    Text().swap(text);
    text.reserve(kUsualPathSize);
}

/// A client's path with its alias replaced. Its buffers are kept from one path to the next.
class ResolvedPath {
public:
    ResolvedPath();

    void assign(ClientPath path);

    const std::string& text() const { return text_; }

    /// `ST_MAX` when the path begins with no volume, or has a ".." component.
    StorageType volume() const { return volume_; }

    /// What follows the volume's name.
    std::string_view on_volume() const;

    /// Whether the path began with "/data", and if so the folder on the volume that this stands
    /// for.
    bool is_in_data_folder() const { return data_folder_size_ != 0; }
    std::string_view data_folder() const { return on_volume().substr(0, data_folder_size_); }

    const PathKey& key() const { return key_; }

    /// Takes the key from another spelling of `on_volume`. False if that is no valid path.
    bool make_key(std::string_view spelling);

    /// Whether `other`, on the same volume, lies inside this path.
    bool contains(const ResolvedPath& other) const;

    /// Between requests: one long path must not hold its buffers for good.
    void forget_long_path() {
        storage::forget_long_path(text_);
        storage::forget_long_path(key_);
    }

private:
    void replace_alias(ClientPath path);

    std::string text_;
    PathKey key_;
    size_t data_folder_size_ = 0;
    StorageType volume_ = ST_MAX;
};

}  // namespace storage
