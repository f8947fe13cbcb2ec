#pragma once

#include <array>
#include <optional>
#include <span>

#include "lib/toolbox/color.h"

namespace anim {

/// Decodes the chunks of the QOI image format, without its file header and end marker.
class QoiDecoder {
public:
    /// The number of pixels; none when the last chunk is cut short or `out` is too small.
    std::optional<size_t> decode(std::span<const uint8_t> chunks, std::span<Color> out);

private:
    std::array<Color, 64> seen_;  ///< A member, to keep it off the GUI thread's stack.
};

}  // namespace anim
