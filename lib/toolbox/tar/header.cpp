#include "lib/toolbox/tar/header.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <numeric>
#include <span>

namespace tar {
namespace {

constexpr uint32_t kFileMode = 0644;
constexpr uint32_t kDirectoryMode = 0755;

std::span<const uint8_t> bytes_of(const Header& header) {
    return {reinterpret_cast<const uint8_t*>(&header), sizeof(header)};
}

std::string_view text_of(std::span<const char> field) {
    return {field.begin(), std::ranges::find(field, '\0')};
}

std::optional<uint64_t> read_octal(std::span<const char> field) {
    std::string_view digits = text_of(field);
    while (digits.starts_with(' ')) digits.remove_prefix(1);
    while (digits.ends_with(' ')) digits.remove_suffix(1);
    if (digits.empty()) return 0;

    uint64_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value, 8);
    if (error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

/// Leading zeros, and a terminator in the last place.
void write_octal(std::span<char> field, uint32_t value) {
    field.back() = '\0';
    for (size_t place = field.size() - 1; place-- > 0; value >>= 3) {
        field[place] = static_cast<char>('0' + (value & 7));
    }
}

/// The sum of all bytes, with the checksum's own field counted as spaces.
uint32_t checksum_of(const Header& header) {
    const auto sum = [](auto bytes) { return std::accumulate(bytes.begin(), bytes.end(), 0u); };
    const auto field =
        bytes_of(header).subspan(offsetof(Header, checksum), sizeof(header.checksum));
    return sum(bytes_of(header)) - sum(field) + ' ' * uint32_t{sizeof(header.checksum)};
}

}  // namespace

bool Header::is_end() const {
    return std::ranges::all_of(bytes_of(*this), [](uint8_t byte) { return byte == 0; });
}

std::optional<Entry> Header::decode() const {
    const std::optional<uint64_t> data_size = read_octal(size);
    if (!data_size || read_octal(checksum) != checksum_of(*this)) return std::nullopt;

    // The oldest archives mark a regular file with no type at all.
    Entry entry{{}, *data_size, type == '\0' ? kTypeFile : type};
    if (std::string_view{magic, sizeof(magic)} == kUstarMagic && prefix[0] != '\0') {
        entry.name.append(text_of(prefix)).push_back('/');
    }
    entry.name.append(text_of(name));
    return entry;
}

bool Header::encode(std::string_view entry_name, uint32_t entry_size, char entry_type) {
    if (entry_name.empty() || entry_name.size() > sizeof(name)) return false;
    memset(this, 0, sizeof(*this));
    entry_name.copy(name, sizeof(name));
    write_octal(mode, entry_type == kTypeDirectory ? kDirectoryMode : kFileMode);
    write_octal(owner, 0);
    write_octal(group, 0);
    write_octal(size, entry_size);
    write_octal(modified, 0);
    type = entry_type;
    kUstarMagic.copy(magic, sizeof(magic));
    write_octal(checksum, checksum_of(*this));
    return true;
}

}  // namespace tar
