/*
 * Turns one stored frame into pixels and lays them over the previous picture. The pixel data, raw
 * or coded, becomes a list of just the changed pixels; the mask then tells a pen where in the
 * picture each of them goes. The two pixel buffers take turns as source and target, so that no
 * step overwrites what it is reading. Lengths are checked before the buffers are filled, but
 * whether mask and pixels match in count shows only once the pen has finished.
 */
#include "lib/anim_file/frame_decoder.h"

#include <algorithm>

#include "lib/anim_file/anim_error.h"
#include "lib/toolbox/bit_queue.h"
#include "lib/toolbox/rle.h"

namespace anim {
namespace {

// The smallest unit of stored pixels. For 4-bit grey that is one byte, which holds two pixels.
struct Packing {
    size_t block_bytes;
    size_t block_pixels;
};

/// By AnimFileColorFormat.
constexpr Packing kPackings[] = {{3, 1}, {1, 2}, {4, 1}};

constexpr size_t kShortRunBits = 3;
constexpr size_t kLongRunBits = 8;
constexpr size_t kLongRunFollows = 7;

/// Part of the format: a frame's coded pixels may be this much larger than the picture.
size_t buffer_pixels(const AnimFileHeader& header) {
    // A picture of 128 x 64 gets 130 * 66 = 8580 pixels.
    return (header.width + 2u) * (header.height + 2u);
}

size_t mask_bytes(const AnimFileHeader& header) {
    return (header.max_mask_length + 7u) / 8;
}

constexpr Color gray(uint8_t level) {
    return {level, level, level, UINT8_MAX};
}

/// Walks over a picture in reading order, leaving pixels as they are or replacing them with the
/// next of a supply. What lies beyond the last row is ignored.
class Pen {
public:
    Pen(Picture picture, size_t width, size_t height, std::span<const Color> supply)
        : picture_(picture), width_(width), height_(height), supply_(supply) {}

    void skip(size_t count) {
        // At width 10, skipping 5 from x = 8 gives 13, which wraps to x = 3 one row down. With a
        // width of zero this would not end; the header check rules that out.
        for (x_ += count; x_ >= width_; x_ -= width_) y_++;
    }

    void paint(size_t count) {
        // Goes row by row, as the stride may exceed the width. Past the last row nothing is taken
        // from the supply, so surplus pixels show up in `left_over`.
        while (count > 0 && y_ < height_) {
            const size_t run = std::min(count, width_ - x_);
            if (run > supply_.size()) {
                ran_dry_ = true;
                return;
            }
            Color* const target = picture_.first_pixel + y_ * picture_.stride + x_;
            if (run == 1) {
                *target = supply_.front();  // Common in a scattered mask; not worth a call.
            } else {
                std::copy_n(supply_.begin(), run, target);
            }
            supply_ = supply_.subspan(run);
            count -= run;
            skip(run);
        }
    }

    bool ran_dry() const { return ran_dry_; }
    size_t left_over() const { return supply_.size(); }

private:
    const Picture picture_;
    const size_t width_;
    const size_t height_;
    std::span<const Color> supply_;
    size_t x_ = 0;
    size_t y_ = 0;
    bool ran_dry_ = false;
};

// Lengths up to 6 take 3 bits, those from 7 to 255 take 11. A longer run can be split by an empty
// one of the other kind: 300 changed pixels are 255 changed, 0 unchanged, 45 changed.
void follow_runs(const uint8_t* mask, size_t bit_count, bool changed, Pen& pen) {
    if (bit_count == 0) return;  // There may be no mask buffer at all.
    BitQ bits;
    bit_queue_init(&bits, mask, bit_count);
    const auto has = [&](size_t width) { return bits.bit_pos_total + width <= bit_count; };

    // Fewer than 3 bits left end the mask; the pixels after it stay unchanged.
    for (; has(kShortRunBits); changed = !changed) {
        size_t length = bit_queue_read(&bits, kShortRunBits);
        if (length == kLongRunFollows) {
            if (!has(kLongRunBits)) return;
            length = bit_queue_read(&bits, kLongRunBits);
        }
        changed ? pen.paint(length) : pen.skip(length);
    }
}

// Joins equal neighbours into runs, so that the pen can copy them together: 00111010 is skip 2,
// paint 3, skip 1, paint 1, skip 1.
void follow_bitmap(const uint8_t* mask, size_t bit_count, Pen& pen) {
    const auto is_set = [mask](size_t bit) { return (mask[bit / 8] << bit % 8 & 0x80) != 0; };
    for (size_t start = 0, end = 0; start < bit_count; start = end) {
        const bool changed = is_set(start);
        while (++end < bit_count && is_set(end) == changed) {
        }
        changed ? pen.paint(end - start) : pen.skip(end - start);
    }
}

}  // namespace

size_t FrameDecoder::memory_needed(const AnimFileHeader& header) {
    return mask_bytes(header) + 2 * buffer_pixels(header) * sizeof(Color);
}

FrameDecoder::FrameDecoder(const AnimFileHeader& header)
    : header_(header),
      mask_(mask_bytes(header)),
      buffer_a_(buffer_pixels(header)),
      buffer_b_(buffer_pixels(header)) {}

bool FrameDecoder::accepts(const AnimFileFrameHeader& frame) const {
    if (frame.mask_encoding() > AnimFileMaskEncodingBitmap ||
        frame.pixel_encoding() > AnimFilePixelEncodingQoiLike) {
        return fail("Unknown frame encoding");
    }
    // Relies on the enum's order: the first two encodings carry no mask, and their mask length
    // must be zero.
    const bool has_mask = frame.mask_encoding() > AnimFileMaskEncodingFullyWhite;
    if (frame.mask_length > (has_mask ? header_.max_mask_length : 0)) return fail("Mask too long");

    // The file's own limit covers coded data only; the buffer's size bounds raw data too.
    const bool is_coded = frame.pixel_encoding() != AnimFilePixelEncodingRaw;
    if ((is_coded && frame.pixel_length > header_.max_pixel_length) ||
        frame.pixel_length > std::span(buffer_a_).size_bytes()) {
        return fail("Pixel data too long");
    }
    return true;
}

bool FrameDecoder::decode(const AnimFileFrameHeader& frame, Picture picture) {
    // All pixels are decoded before the first is drawn, so malformed pixel data leaves the picture
    // as it was.
    const Pixels pixels = decode_pixels(frame);
    if (!pixels) return fail("Malformed pixel data");
    return disperse(frame, *pixels, picture) || fail("Mask and pixels differ in count");
}

FrameDecoder::Pixels FrameDecoder::decode_pixels(const AnimFileFrameHeader& frame) {
    if (frame.pixel_encoding() == AnimFilePixelEncodingRaw) {
        return unpack(buffer_a_, frame.pixel_length, buffer_b_);
    }
    if (frame.pixel_encoding() == AnimFilePixelEncodingRle) {
        size_t size = 0;
        const bool decoded = rle_decompress(
            pixel_buffer(), frame.pixel_length, reinterpret_cast<uint8_t*>(buffer_b_.data()),
            std::span(buffer_b_).size_bytes(), kPackings[header_.color_format].block_bytes, &size);
        // The coded bytes in A are used up by now, so A can take the unpacked pixels.
        return decoded ? unpack(buffer_b_, size, buffer_a_) : std::nullopt;
    }
    // This yields whole pixels, so there is nothing to unpack.
    const auto count = qoi_.decode({pixel_buffer(), frame.pixel_length}, buffer_b_);
    return count ? Pixels(std::span(buffer_b_).first(*count)) : std::nullopt;
}

/// Turns the first `size` bytes of `packed` from the file's colour format into whole pixels.
FrameDecoder::Pixels FrameDecoder::unpack(const std::vector<Color>& packed, size_t size,
                                          std::vector<Color>& spare) const {
    const Packing packing = kPackings[header_.color_format];
    const size_t count = size / packing.block_bytes * packing.block_pixels;
    // The pixels can overflow the buffer even when the bytes fit: one byte of 4-bit grey grows to
    // two pixels of four bytes each.
    if (size % packing.block_bytes != 0 || count > spare.size()) return std::nullopt;
    // Already laid out like `Color`, so the result stays in `packed` and the spare buffer is not
    // touched.
    if (header_.color_format == AnimFileColorFormatBgra8888) return std::span(packed).first(count);

    const auto* in = reinterpret_cast<const uint8_t*>(packed.data());
    const uint8_t* const end = in + size;
    Color* out = spare.data();
    if (header_.color_format == AnimFileColorFormatBgr888) {
        for (; in != end; in += 3) *out++ = {in[0], in[1], in[2], UINT8_MAX};
    } else {
        // 0x3A gives the levels 0x30 and 0xA0; the conversion to a byte drops the bits shifted out
        // at the top.
        for (; in != end; in++) {
            *out++ = gray(*in & 0xF0);
            *out++ = gray(*in << 4);
        }
    }
    return std::span(spare).first(count);
}

// The pixels must match what the mask asks for. Five changed pixels of 4-bit grey come as three
// bytes, so six pixels, of which one may be left over; the other formats allow none.
bool FrameDecoder::disperse(const AnimFileFrameHeader& frame, std::span<const Color> pixels,
                            Picture picture) const {
    Pen pen(picture, header_.width, header_.height, pixels);
    switch (const AnimFileMaskEncoding encoding = frame.mask_encoding()) {
    case AnimFileMaskEncodingFullyBlack: break;
    case AnimFileMaskEncodingFullyWhite: pen.paint(header_.width * header_.height); break;
    case AnimFileMaskEncodingRleFirstBlack:
    case AnimFileMaskEncodingRleFirstWhite:
        follow_runs(mask_.data(), frame.mask_length, encoding == AnimFileMaskEncodingRleFirstWhite,
                    pen);
        break;
    case AnimFileMaskEncodingBitmap: follow_bitmap(mask_.data(), frame.mask_length, pen); break;
    }
    // The last block may be padded.
    return !pen.ran_dry() && pen.left_over() < kPackings[header_.color_format].block_pixels;
}

}  // namespace anim
