#include "applications/services/storage/resolved_path.h"

#include <ff.h>

#include <algorithm>
#include <bit>

#include "applications/services/storage/fat_names.h"

namespace storage {
namespace {

constexpr size_t kVolumeNameSize = 4;
constexpr std::string_view kVolumeNames[ST_MAX] = {"/bkp", "/ext"};
constexpr std::string_view kDataAlias = "/data";
constexpr std::string_view kAssetsAlias = "/assets";
constexpr char kAppsDataFolder[] = "/ext/apps_data/";
constexpr char kAppsAssetsFolder[] = "/ext/apps_assets/";

StorageType volume_of(std::string_view path) {
    const std::string_view first_component = path.substr(0, path.find('/', 1));
    return StorageType(std::ranges::find(kVolumeNames, first_component) - kVolumeNames);
}

/// Appends the characters of `name` as FatFs compares them. It refuses a malformed name, so what
/// becomes of one here does not matter.
void append_folded(PathKey& key, std::string_view name) {
    static_assert(FF_LFN_UNICODE == 2, "names are UTF-8");
    constexpr uint8_t kContinuationBits = 0x3F;
    for (size_t next = 0; next < name.size();) {
        const uint8_t lead = name[next++];
        const int length = std::countl_one(lead);
        char32_t character = lead & (0x7F >> length);
        for (int taken = 1; taken < length && next < name.size(); ++taken) {
            character = character << 6 | (name[next++] & kContinuationBits);
        }
        key += ff_wtoupper(character);
    }
}

}  // namespace

ResolvedPath::ResolvedPath() {
    text_.reserve(kUsualPathSize);
    key_.reserve(kUsualPathSize);
}

void ResolvedPath::assign(ClientPath path) {
    replace_alias(path);
    volume_ = volume_of(text_);
    if (volume_ != ST_MAX && !make_key(on_volume())) volume_ = ST_MAX;
}

std::string_view ResolvedPath::on_volume() const {
    return std::string_view(text_).substr(kVolumeNameSize);
}

bool ResolvedPath::contains(const ResolvedPath& other) const {
    return other.key_.starts_with(key_) && other.key_[key_.size()] == U'/';
}

void ResolvedPath::replace_alias(ClientPath path) {
    std::string_view rest = path.text;
    text_.clear();
    data_folder_size_ = 0;
    if (rest.starts_with(kDataAlias)) {
        rest.remove_prefix(kDataAlias.size());
        text_.append(kAppsDataFolder).append(path.appid);
        data_folder_size_ = on_volume().size();
    } else if (rest.starts_with(kAssetsAlias)) {
        rest.remove_prefix(kAssetsAlias.size());
        text_.append(kAppsAssetsFolder).append(path.appid);
    }
    text_.append(rest);
}

bool ResolvedPath::make_key(std::string_view spelling) {
    // Every name appended to such a path would be the same directory again: a tree without an end.
    if (has_control_character(spelling)) return false;

    key_.clear();
    for (std::string_view rest = spelling; !rest.empty();) {
        const std::string_view name = take_name(rest);
        if (name == "..") return false;
        if (name.empty()) continue;

        // Of "." nothing is left but its separator, so its key is that of no valid path.
        key_ += U'/';
        append_folded(key_, without_trailing_dots(name));
    }
    return true;
}

}  // namespace storage
