/// The 512-byte record that opens each entry of a POSIX ustar archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tar {

inline constexpr size_t kRecordSize = 512;
inline constexpr char kTypeFile = '0';
inline constexpr char kTypeDirectory = '5';

/// The magic with its terminator, and the version.
inline constexpr std::string_view kUstarMagic{"ustar\0"
                                              "00",
                                              8};

/// The zeros that follow `size` bytes of data to fill their last record.
constexpr size_t padding_after(uint64_t size) {
    return static_cast<size_t>((kRecordSize - size % kRecordSize) % kRecordSize);
}

struct Entry {
    std::string name;
    uint64_t size;
    char type;
};

/// Numbers are octal text. A text that fills its field has no terminator.
struct [[gnu::packed]] Header {
    char name[100];
    char mode[8];
    char owner[8];
    char group[8];
    char size[12];
    char modified[12];
    char checksum[8];
    char type;
    char link_name[100];
    char magic[8];
    char owner_name[32];
    char group_name[32];
    char device_major[8];
    char device_minor[8];
    char prefix[155];  ///< The folders of a name that is too long for `name`.
    char unused[12];

    /// A record of zeros ends the archive.
    bool is_end() const;

    /// Nothing when the checksum or the size is wrong.
    std::optional<Entry> decode() const;

    /// False when the name is empty or does not fit.
    bool encode(std::string_view entry_name, uint32_t entry_size, char entry_type);
};
static_assert(sizeof(Header) == kRecordSize);

}  // namespace tar
