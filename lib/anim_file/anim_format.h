/// The layout of an ".anim" file: the header, the sections, the frames. Little-endian throughout.
/// tools/assets/assetkit/anim_format.py writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::string_view kAnimFileSignature = "doduvur1";

/// The first section, which covers every frame.
inline constexpr std::string_view kAnimFileDefaultSection = "default";

enum AnimFileColorFormat : uint8_t {
    AnimFileColorFormatBgr888,
    AnimFileColorFormatGray4,  ///< The high nibble first; a level is the nibble times 16.
    AnimFileColorFormatBgra8888,
};

/// Which pixels a frame changes, in reading order. Bits come most significant first.
enum AnimFileMaskEncoding : uint8_t {
    AnimFileMaskEncodingFullyBlack,  ///< None.
    AnimFileMaskEncodingFullyWhite,  ///< All.
    /// Runs, unchanged and changed in turn. A length has 3 bits; 7 says that 8 bits follow instead.
    AnimFileMaskEncodingRleFirstBlack,
    AnimFileMaskEncodingRleFirstWhite,  ///< The same, starting with a changed run.
    AnimFileMaskEncodingBitmap,
};

/// How the changed pixels are stored.
enum AnimFilePixelEncoding : uint8_t {
    AnimFilePixelEncodingRaw,
    AnimFilePixelEncodingRle,  ///< As in lib/toolbox/rle.h; a block is a pixel, or a byte of two.
    AnimFilePixelEncodingQoiLike,  ///< QOI chunks of 32-bit pixels, whatever the colour format.
};

struct [[gnu::packed]] AnimFileHeader {
    char signature[8];
    uint8_t flags;  ///< None is defined.
    uint8_t width;
    uint8_t height;
    AnimFileColorFormat color_format;
    uint16_t max_mask_length;   ///< Bits.
    uint16_t max_pixel_length;  ///< Bytes; raw frames do not count.
    uint8_t fps;
    uint8_t _unused;
    uint32_t sections_chunk_length;
    uint32_t frames_chunk_length;
    uint32_t section_count;
    uint32_t frame_count;
};
static_assert(sizeof(AnimFileHeader) == 34);

/// Followed by the section's name and a NUL.
struct [[gnu::packed]] AnimFileSection {
    uint32_t start;
    uint32_t end;         ///< Inclusive.
    uint32_t frame_offs;  ///< Of the first frame, from the start of the file.
};
static_assert(sizeof(AnimFileSection) == 12);

/// Followed by the mask, padded to whole bytes, and the pixels.
struct [[gnu::packed]] AnimFileFrameHeader {
    uint8_t joint_encoding;
    uint16_t mask_length;   ///< Bits.
    uint16_t pixel_length;  ///< Bytes.

    AnimFileMaskEncoding mask_encoding() const { return AnimFileMaskEncoding(joint_encoding >> 4); }
    AnimFilePixelEncoding pixel_encoding() const {
        return AnimFilePixelEncoding(joint_encoding & 0x0F);
    }
    size_t mask_bytes() const { return (mask_length + 7u) / 8; }
    size_t frame_bytes() const { return sizeof(*this) + mask_bytes() + pixel_length; }
};
static_assert(sizeof(AnimFileFrameHeader) == 5);
