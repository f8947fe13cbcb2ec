/*
 * Opens an animation file, checks its header and section table, and later loads single frames into
 * a decoder's buffers. The table stays in memory as raw bytes and is walked again for each lookup,
 * relying on the final NUL that was checked on opening. Frames are held against the header's
 * limits only when they are read.
 */
#include "lib/anim_file/anim_source.h"

#include <cstring>

#include "lib/anim_file/anim_error.h"
#include "lib/daxo/daxo.h"

namespace anim {
namespace {

// The smallest record is the fixed part and the NUL of an empty name: 13 bytes.
constexpr size_t kMinSectionBytes = sizeof(AnimFileSection) + 1;

struct NamedSection {
    AnimFileSection section;
    std::string_view name;
};

/// Removes the first record from a chunk that ends in a NUL; none when too little is left.
std::optional<NamedSection> take_section(std::span<const char>& chunk) {
    if (chunk.size() < kMinSectionBytes) return std::nullopt;
    // The name runs to its NUL. This stops inside the chunk even if the table is damaged, as the
    // chunk's last byte is a NUL.
    NamedSection record = {.name = &chunk[sizeof(AnimFileSection)]};
    std::memcpy(&record.section, chunk.data(), sizeof(AnimFileSection));
    // The name "default" makes a record of 12 + 7 + 1 = 20 bytes.
    chunk = chunk.subspan(kMinSectionBytes + record.name.size());
    return record;
}

}  // namespace

bool Source::open(const char* path) {
    // The caller holds the UI lock: waiting for an upload to end would freeze both displays.
    if (!storage_file_open(file_.get(), path, FSAM_READ, FSOM_OPEN_EXISTING | FSOM_NONBLOCKING)) {
        return fail("Cannot open the file");
    }
    return read_header() && read_sections();
}

bool Source::read_header() {
    if (!read(&header_, sizeof(header_))) return fail("Cannot read the header");
    if (std::string_view(header_.signature, sizeof(header_.signature)) != kAnimFileSignature) {
        return fail("Wrong signature");
    }
    // The decoder indexes its table of packings with this value.
    if (header_.color_format > AnimFileColorFormatBgra8888) return fail("Unknown colour format");
    if (header_.flags != 0) return fail("Unknown flags");
    if (header_.section_count == 0 || header_.frame_count == 0) return fail("Nothing to play");
    if (header_.width == 0 || header_.height == 0) return fail("No pixels");

    // Summed in 64 bits, as two 32-bit lengths could wrap. The match also bounds the sections'
    // length by the real file before memory is taken for them.
    const uint64_t size =
        uint64_t{sizeof(header_)} + header_.sections_chunk_length + header_.frames_chunk_length;
    return storage_file_size(file_.get()) == size || fail("Wrong file size");
}

bool Source::read_sections() {
    const size_t size = header_.sections_chunk_length;
    if (size < kMinSectionBytes) return fail("No section");
    if (!memmgr_can_allocate(size)) return fail("No memory for the sections");
    sections_.resize(size);
    if (!read(sections_.data(), size)) return fail("Cannot read the sections");
    if (sections_.back() != '\0') return fail("Unterminated section name");

    std::span<const char> chunk = sections_;
    // Cannot be empty: the chunk has at least 13 bytes here.
    const auto [all, name] = *take_section(chunk);
    if (name != kAnimFileDefaultSection || all.start != 0 || all.end != header_.frame_count - 1 ||
        all.frame_offs != sizeof(header_) + size) {
        return fail("Wrong default section");
    }
    uint32_t count = 1;
    while (take_section(chunk)) count++;
    return count <= header_.section_count || fail("Too many sections");
}

std::optional<AnimFileSection> Source::find_section(std::string_view name) const {
    std::optional<AnimFileSection> found;
    std::span<const char> chunk = sections_;
    while (const auto record = take_section(chunk)) {
        // No early exit, so that the last match wins.
        if (record->name == name) found = record->section;
    }
    return found;
}

bool Source::read_frame(uint32_t offset, AnimFileFrameHeader& frame, FrameDecoder& decoder) {
    if (!storage_file_seek(file_.get(), offset, true) || !read(&frame, sizeof(frame))) {
        return fail("Cannot read a frame header");
    }
    // Must come before the reads below, as it bounds both lengths by the decoder's buffers.
    if (!decoder.accepts(frame)) return false;
    return (read(decoder.mask_buffer(), frame.mask_bytes()) &&
            read(decoder.pixel_buffer(), frame.pixel_length)) ||
           fail("Cannot read a frame");
}

bool Source::read(void* buffer, size_t size) {
    // Zero bytes count as read without a call: a frame without a mask may come with no mask
    // buffer.
    return size == 0 || storage_file_read(file_.get(), buffer, size) == size;
}

}  // namespace anim
