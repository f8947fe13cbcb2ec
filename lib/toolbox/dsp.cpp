#include "lib/toolbox/dsp.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>

#include "lib/daxo/core/check.h"

namespace {

constexpr float kEpsilon = 0.001f;
constexpr ptrdiff_t kChannels = 4;
constexpr int kFractionBits = 8;

using FixedKernel = std::array<int16_t, kDspMaxKernelSize * kDspMaxKernelSize>;

/// How far from the centre the pixel lies that a shift blends in.
ptrdiff_t neighbour_step(float shift, ptrdiff_t half) {
    const float magnitude = std::fabs(shift);
    if (magnitude <= kEpsilon) return 1;
    daxo_check(magnitude <= static_cast<float>(half));
    const auto step = static_cast<ptrdiff_t>(std::ceil(magnitude));
    return shift < 0 ? step : -step;
}

void convolve_pixel(const FixedKernel& kernel, ptrdiff_t size, const uint8_t* window,
                    ptrdiff_t row_bytes, uint8_t* out) {
    int32_t sums[kChannels] = {};
    const int16_t* weight = kernel.data();
    for (ptrdiff_t row = 0; row < size; ++row) {
        const uint8_t* pixel = window + row * row_bytes;
        for (ptrdiff_t column = 0; column < size; ++column, ++weight, pixel += kChannels) {
            // At least five of a shift kernel's nine weights are zero.
            if (*weight == 0) continue;
#pragma GCC unroll 4
            for (ptrdiff_t c = 0; c < kChannels; ++c) sums[c] += pixel[c] * *weight;
        }
    }
    for (const int32_t sum : sums) *out++ = static_cast<uint8_t>(sum >> kFractionBits);
}

ptrdiff_t as_signed(size_t value) {
    return static_cast<ptrdiff_t>(value);
}

}  // namespace

void dsp_2d_kernel_subpixel_translate(size_t kernel_sz, float* kernel, float x, float y) {
    daxo_check(kernel && kernel_sz > 2 && kernel_sz % 2 == 1);
    const ptrdiff_t size = as_signed(kernel_sz);
    const ptrdiff_t across = neighbour_step(x, size / 2);
    const ptrdiff_t down = neighbour_step(y, size / 2) * size;
    const float share_x = std::fabs(x);
    const float share_y = std::fabs(y);

    std::fill_n(kernel, size * size, 0.0f);
    float* centre = kernel + size * size / 2;
    centre[0] = (1 - share_x) * (1 - share_y);
    centre[across] = share_x * (1 - share_y);
    centre[down] = (1 - share_x) * share_y;
    centre[down + across] = share_x * share_y;
}

bool dsp_2d_kernel_is_normalized(size_t kernel_sz, const float* kernel) {
    daxo_check(kernel);
    return std::fabs(std::accumulate(kernel, kernel + kernel_sz * kernel_sz, 0.0f) - 1) < kEpsilon;
}

void dsp_2d_kernel_apply(size_t kernel_sz, const float* kernel, DspImageBuffer src,
                         DspImageBuffer dst, int offs_x, int offs_y) {
    daxo_check(kernel && kernel_sz % 2 == 1 && kernel_sz <= kDspMaxKernelSize);
    daxo_check(dst.width <= src.width && dst.height <= src.height);
    daxo_check(dst.channels == kChannels && src.channels == kChannels);

    const ptrdiff_t size = as_signed(kernel_sz);
    FixedKernel fixed;
    std::transform(kernel, kernel + size * size, fixed.begin(), [](float weight) {
        return static_cast<int16_t>(weight * (1 << kFractionBits));
    });

    const ptrdiff_t src_row_bytes = as_signed(src.stride) * kChannels;
    const ptrdiff_t dst_row_bytes = as_signed(dst.stride) * kChannels;
    for (ptrdiff_t y = 0; y < as_signed(dst.height); ++y) {
        memset(dst.first_pixel + y * dst_row_bytes, 0, dst.width * kChannels);
    }

    const ptrdiff_t end_x = std::min(as_signed(src.width) - offs_x, as_signed(dst.width));
    const ptrdiff_t end_y = std::min(as_signed(src.height) - offs_y, as_signed(dst.height));
    for (ptrdiff_t y = std::max(-offs_y, 0); y < end_y; ++y) {
        const uint8_t* top_row = src.first_pixel + (y + offs_y - size / 2) * src_row_bytes;
        uint8_t* out_row = dst.first_pixel + y * dst_row_bytes;
        for (ptrdiff_t x = std::max(-offs_x, 0); x < end_x; ++x) {
            convolve_pixel(fixed, size, top_row + (x + offs_x - size / 2) * kChannels,
                           src_row_bytes, out_row + x * kChannels);
        }
    }
}
