/*
 * Turns the bytes of a tar archive into a list of files and folders, all in memory. `read_tar`
 * first unpacks gzip data, then walks the 512-byte records: a header, checked by `checksum_holds`
 * and `octal`, then its data, padded to whole records. The result is all or nothing: one bad
 * header, or an archive that stops without a zero record, discards the entries read so far.
 */
#include "sim/stage/tar_entries.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <numeric>

namespace sim {
namespace {

constexpr size_t kRecord = 512;
/// Far above any resources, and below what would take the host's memory.
constexpr size_t kLargestUnpacked = 512 * 1024 * 1024;

struct [[gnu::packed]] Header {
    char name[100];
    char mode[8];
    char owner[8];
    char group[8];
    char size[12];
    char modified[12];
    char checksum[8];
    char type;
    char link[100];
    char magic[6];
    char version[2];
    char owner_name[32];
    char group_name[32];
    char device_major[8];
    char device_minor[8];
    char prefix[155];
    char padding[12];
};
static_assert(sizeof(Header) == kRecord);

// A field that is filled to its last byte has no terminator; the view then ends with the field.
std::string_view text_of(std::span<const char> field) {
    return {field.data(), static_cast<size_t>(std::ranges::find(field, '\0') - field.begin())};
}

// Numbers are octal text, perhaps padded with spaces: "00000001750" is 1000. A blank field counts
// as 0, and any other character makes the number invalid.
std::optional<uint64_t> octal(std::span<const char> field) {
    std::string_view digits = text_of(field);
    while (!digits.empty() && (digits.front() == ' ')) digits.remove_prefix(1);
    while (!digits.empty() && (digits.back() == ' ')) digits.remove_suffix(1);
    uint64_t value = 0;
    if (digits.empty()) return value;
    const auto [end, error] = std::from_chars(digits.begin(), digits.end(), value, 8);
    if (error != std::errc{} || end != digits.end()) return std::nullopt;
    return value;
}

bool checksum_holds(const Header& header) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&header);
    uint64_t sum = std::accumulate(bytes, bytes + kRecord, uint64_t{0});
    sum -= std::accumulate(header.checksum, header.checksum + sizeof header.checksum, uint64_t{0},
                           [](uint64_t total, char c) { return total + uint8_t(c); });
    // The sum is defined with the checksum field itself read as eight spaces, which add 8 * 32 =
    // 256.
    sum += ' ' * sizeof header.checksum;
    return octal(header.checksum) == sum;
}

std::optional<std::vector<uint8_t>> gunzip(std::span<const uint8_t> packed) {
    // Tests link the firmware's zlib, which has no allocator of its own, in place of the host's.
    z_stream stream{};
    stream.zalloc = [](voidpf, uInt count, uInt size) -> voidpf { return calloc(count, size); };
    stream.zfree = [](voidpf, voidpf block) { free(block); };
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return std::nullopt;
    stream.next_in = const_cast<Bytef*>(packed.data());
    stream.avail_in = static_cast<uInt>(packed.size());
    std::vector<uint8_t> unpacked;
    std::vector<uint8_t> chunk(64 * 1024);
    int result = Z_OK;
    // Truncated or damaged input ends the loop with an error code. Output that reaches the limit
    // leaves `result` at `Z_OK`, which is refused below as well, since only `Z_STREAM_END` counts.
    while (result == Z_OK && unpacked.size() < kLargestUnpacked) {
        stream.next_out = chunk.data();
        stream.avail_out = static_cast<uInt>(chunk.size());
        result = inflate(&stream, Z_NO_FLUSH);
        unpacked.insert(unpacked.end(), chunk.begin(), chunk.end() - stream.avail_out);
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END) return std::nullopt;
    return unpacked;
}

}  // namespace

std::optional<std::vector<TarEntry>> read_tar(std::span<const uint8_t> archive) {
    std::optional<std::vector<uint8_t>> unpacked;
    if (archive.size() >= 2 && archive[0] == 0x1f && archive[1] == 0x8b) {
        unpacked = gunzip(archive);
        if (!unpacked) return std::nullopt;
        // From here `archive` views `unpacked`, which therefore has to live until the function
        // returns.
        archive = *unpacked;
    }

    std::vector<TarEntry> entries;
    for (size_t at = 0; at + kRecord <= archive.size();) {
        Header header;
        memcpy(&header, archive.data() + at, kRecord);
        if (std::ranges::all_of(archive.subspan(at, kRecord), [](uint8_t b) { return b == 0; })) {
            return entries;
        }
        const std::optional<uint64_t> size = octal(header.size);
        // The loop's condition keeps the subtraction from wrapping: a whole header fits at `at`.
        if (!checksum_holds(header) || !size || *size > archive.size() - at - kRecord) {
            return std::nullopt;
        }
        at += kRecord;
        std::string name;
        if (text_of(header.magic).starts_with("ustar") && header.prefix[0] != '\0') {
            name.append(text_of(header.prefix)).push_back('/');
        }
        name.append(text_of(header.name));
        const bool file = header.type == '0' || header.type == '\0';
        // Entries of other types, such as links, are left out, but their data is still stepped
        // over.
        if (file || header.type == '5') {
            const auto data = archive.subspan(at, file ? *size : 0);
            entries.push_back({std::move(name), !file, {data.begin(), data.end()}});
        }
        // Rounds up to whole records: 1000 bytes take 1024, and 0 bytes take none.
        at += (*size + kRecord - 1) / kRecord * kRecord;
    }
    return std::nullopt;  // no end of archive
}

}  // namespace sim
