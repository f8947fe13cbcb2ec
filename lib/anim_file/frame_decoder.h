#pragma once

#include <optional>
#include <span>
#include <vector>

#include "lib/anim_file/anim_format.h"
#include "lib/anim_file/qoi.h"

namespace anim {

/// Rows of the animation's size that someone else owns.
struct Picture {
    Color* first_pixel;
    size_t stride;  ///< In pixels.
};

/// Applies frames to a picture. It knows nothing of files: ask `accepts`, fill `mask_buffer` and
/// `pixel_buffer`, then `decode`.
class FrameDecoder {
public:
    /// The heap that the constructor takes.
    static size_t memory_needed(const AnimFileHeader& header);

    explicit FrameDecoder(const AnimFileHeader& header);

    /// Whether the frame's encodings exist and its lengths are within the file's limits.
    bool accepts(const AnimFileFrameHeader& frame) const;

    uint8_t* mask_buffer() { return mask_.data(); }
    uint8_t* pixel_buffer() { return reinterpret_cast<uint8_t*>(buffer_a_.data()); }

    /// On false the picture may be partly changed.
    bool decode(const AnimFileFrameHeader& frame, Picture picture);

private:
    using Pixels = std::optional<std::span<const Color>>;

    Pixels decode_pixels(const AnimFileFrameHeader& frame);
    Pixels unpack(const std::vector<Color>& packed, size_t size, std::vector<Color>& spare) const;
    bool disperse(const AnimFileFrameHeader& frame, std::span<const Color> pixels,
                  Picture picture) const;

    const AnimFileHeader header_;
    std::vector<uint8_t> mask_;
    // A frame arrives in A, and each step that cannot work in place moves it to the other buffer.
    std::vector<Color> buffer_a_;
    std::vector<Color> buffer_b_;
    QoiDecoder qoi_;
};

}  // namespace anim
