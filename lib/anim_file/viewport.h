#pragma once

#include <array>
#include <vector>

#include "lib/anim_file/frame_decoder.h"
#include "lib/toolbox/dsp.h"

namespace anim {

/// The reader's own copy of the picture, of which the output shows a shifted part.
class Viewport {
public:
    /// The heap that the constructor takes.
    static size_t memory_needed(size_t width, size_t height);

    Viewport(size_t width, size_t height);

    Picture picture();

    void set_offset(float x, float y);

    /// What lies outside the picture becomes transparent.
    void cut(DspImageBuffer output);

    /// The part of `output` that `cut` takes from the picture.
    DspArea reach(const DspImageBuffer& output) const;

private:
    DspImageBuffer source();

    static constexpr size_t kKernelSize = 3;
    /// Transparent pixels around the picture, for the kernel to reach into.
    static constexpr size_t kBorder = kKernelSize / 2;

    const size_t width_;
    const size_t height_;
    std::vector<Color> pixels_;
    int origin_x_ = 0;
    int origin_y_ = 0;
    std::array<float, kKernelSize * kKernelSize> kernel_;
};

}  // namespace anim
