/*
 * Keeps a picture inside a transparent border and copies a shifted window of it to the output. An
 * offset is split into a whole-pixel origin and a remainder, which goes into a 3 x 3 kernel; `cut`
 * and `reach` work with the origin set last.
 */
#include "lib/anim_file/viewport.h"

#include <algorithm>
#include <cmath>

namespace anim {
namespace {

/// Far enough to hide any picture, and near enough to fit an int.
constexpr float kMaxOffset = 1024;

}  // namespace

size_t Viewport::memory_needed(size_t width, size_t height) {
    return (width + 2 * kBorder) * (height + 2 * kBorder) * sizeof(Color);
}

Viewport::Viewport(size_t width, size_t height)
    : width_(width), height_(height), pixels_(memory_needed(width, height) / sizeof(Color)) {
    set_offset(0, 0);
}

Picture Viewport::picture() {
    const size_t stride = width_ + 2 * kBorder;
    // At width 10 a row takes 12 pixels, and the picture starts at index 13.
    return {&pixels_[kBorder * stride + kBorder], stride};
}

void Viewport::set_offset(float x, float y) {
    x = std::clamp(x, -kMaxOffset, kMaxOffset);
    y = std::clamp(y, -kMaxOffset, kMaxOffset);
    // Rounding down leaves the kernel a remainder above -1 and at most 0: x = 2.25 gives origin -3
    // and remainder -0.75.
    origin_x_ = static_cast<int>(std::floor(-x));
    origin_y_ = static_cast<int>(std::floor(-y));
    dsp_2d_kernel_subpixel_translate(kKernelSize, kernel_.data(), origin_x_ + x, origin_y_ + y);
}

DspImageBuffer Viewport::source() {
    const auto [first_pixel, stride] = picture();
    return {reinterpret_cast<uint8_t*>(first_pixel), width_, stride, height_, sizeof(Color)};
}

void Viewport::cut(DspImageBuffer output) {
    dsp_2d_kernel_apply(kKernelSize, kernel_.data(), source(), output, origin_x_, origin_y_);
}

DspArea Viewport::reach(const DspImageBuffer& output) const {
    return dsp_2d_kernel_reach({nullptr, width_, 0, height_, 0}, output, origin_x_, origin_y_);
}

}  // namespace anim
