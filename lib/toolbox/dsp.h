#pragma once

#include <cstddef>
#include <cstdint>

/// A view of an image that someone else owns.
struct DspImageBuffer {
    uint8_t* first_pixel;
    size_t width;
    size_t stride;  ///< Pixels from one row to the next.
    size_t height;
    size_t channels;  ///< Bytes per pixel.
};

/// One step of a first-order low-pass filter. `alpha` is the share of the old output that stays.
constexpr float dsp_low_pass(float input, float prev_output, float alpha) {
    return alpha * prev_output + (1.0f - alpha) * input;
}

// A kernel is `kernel_sz` x `kernel_sz` weights, row by row; `kernel_sz` is odd.

/// The largest kernel that can be applied: its weights are converted on the stack.
inline constexpr size_t kDspMaxKernelSize = 9;

/// Fills a kernel of size 3 or more with the bilinear weights that move an image by a fraction of
/// a pixel. `x` and `y` lie in (-1, 0].
void dsp_2d_kernel_subpixel_translate(size_t kernel_sz, float* kernel, float x, float y);

/// Whether the weights sum to 1, so that the kernel keeps an image's brightness.
bool dsp_2d_kernel_is_normalized(size_t kernel_sz, const float* kernel);

/// A rectangle of pixels, from (x1, y1) up to but not including (x2, y2).
struct DspArea {
    size_t x1, y1, x2, y2;
};

/// The pixels of `dst` that dsp_2d_kernel_apply() centres inside `src`: it clears all the others.
/// Only the images' sizes count.
inline DspArea dsp_2d_kernel_reach(const DspImageBuffer& src, const DspImageBuffer& dst, int offs_x,
                                   int offs_y) {
    const auto clamp = [](ptrdiff_t value, size_t low, size_t high) {
        return value < ptrdiff_t(low) ? low : value > ptrdiff_t(high) ? high : size_t(value);
    };
    const size_t x1 = clamp(-offs_x, 0, dst.width), y1 = clamp(-offs_y, 0, dst.height);
    return {x1, y1, clamp(ptrdiff_t(src.width) - offs_x, x1, dst.width),
            clamp(ptrdiff_t(src.height) - offs_y, y1, dst.height)};
}

/// Convolves `src` into `dst`, which is no larger; both have 4 channels. Pixel (x, y) of `dst` is
/// centred on (x + offs_x, y + offs_y) of `src`, and is cleared when that lies outside it. Results
/// are neither rounded nor clamped.
///
/// The memory around `src` must be readable for `kernel_sz / 2` pixels on every side.
void dsp_2d_kernel_apply(size_t kernel_sz, const float* kernel, DspImageBuffer src,
                         DspImageBuffer dst, int offs_x, int offs_y);
