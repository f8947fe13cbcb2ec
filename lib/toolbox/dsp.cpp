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

/// How far from the centre the pixel lies that a shift blends in.
ptrdiff_t neighbour_step(float shift, ptrdiff_t half) {
    const float magnitude = std::fabs(shift);
    if (magnitude <= kEpsilon) return 1;
    daxo_check(magnitude <= static_cast<float>(half));
    const auto step = static_cast<ptrdiff_t>(std::ceil(magnitude));
    return shift < 0 ? step : -step;
}

/// A weight that is not zero, in fixed point, and where its pixel lies in the window: a shift
/// kernel has at most four of its nine, so the pixels of the others are never read.
struct Tap {
    int16_t weight;
    uint8_t row;
    uint8_t column;
};

struct Taps {
    std::array<Tap, kDspMaxKernelSize * kDspMaxKernelSize> taps;
    size_t count = 0;

    /// A kernel whose only weight is one copies its pixels, which the sums would give back as
    /// they are.
    bool copies() const { return count == 1 && taps[0].weight == 1 << kFractionBits; }
};

Taps taps_of(const float* kernel, size_t size) {
    Taps taps;
    for (size_t row = 0; row < size; ++row) {
        for (size_t column = 0; column < size; ++column) {
            const auto weight = static_cast<int16_t>(*kernel++ * (1 << kFractionBits));
            if (weight != 0) {
                taps.taps[taps.count++] = {weight, uint8_t(row), uint8_t(column)};
            }
        }
    }
    return taps;
}

void convolve_pixel(const Taps& taps, const uint8_t* window, ptrdiff_t row_bytes, uint8_t* out) {
    int32_t sums[kChannels] = {};
    for (size_t i = 0; i < taps.count; ++i) {
        const Tap tap = taps.taps[i];
        const uint8_t* pixel = window + tap.row * row_bytes + tap.column * kChannels;
#pragma GCC unroll 4
        for (ptrdiff_t c = 0; c < kChannels; ++c) sums[c] += pixel[c] * tap.weight;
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
    const Taps taps = taps_of(kernel, kernel_sz);
    const ptrdiff_t src_row_bytes = as_signed(src.stride) * kChannels;
    const ptrdiff_t dst_row_bytes = as_signed(dst.stride) * kChannels;

    // Only what lies outside the source is cleared; the rest is written once.
    const ptrdiff_t width = as_signed(dst.width);
    const ptrdiff_t begin_x = std::min(std::max<ptrdiff_t>(-offs_x, 0), width);
    const ptrdiff_t end_x = std::max(std::min(as_signed(src.width) - offs_x, width), begin_x);
    const ptrdiff_t begin_y = std::max<ptrdiff_t>(-offs_y, 0);
    const ptrdiff_t end_y = std::min(as_signed(src.height) - offs_y, as_signed(dst.height));
    for (ptrdiff_t y = 0; y < as_signed(dst.height); ++y) {
        uint8_t* out_row = dst.first_pixel + y * dst_row_bytes;
        if (y < begin_y || y >= end_y || begin_x == end_x) {
            memset(out_row, 0, width * kChannels);
            continue;
        }
        memset(out_row, 0, begin_x * kChannels);
        memset(out_row + end_x * kChannels, 0, (width - end_x) * kChannels);
        const uint8_t* top_row = src.first_pixel + (y + offs_y - size / 2) * src_row_bytes;
        const auto window = [&](ptrdiff_t x) {
            return top_row + (x + offs_x - size / 2) * kChannels;
        };
        if (taps.copies()) {
            const Tap tap = taps.taps[0];
            memcpy(out_row + begin_x * kChannels,
                   window(begin_x) + tap.row * src_row_bytes + tap.column * kChannels,
                   (end_x - begin_x) * kChannels);
            continue;
        }
        for (ptrdiff_t x = begin_x; x < end_x; ++x) {
            convolve_pixel(taps, window(x), src_row_bytes, out_row + x * kChannels);
        }
    }
}
