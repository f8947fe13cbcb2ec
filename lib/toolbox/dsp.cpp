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

constexpr size_t kMaxHalvesTaps = 4;

struct Taps {
    std::array<Tap, kDspMaxKernelSize * kDspMaxKernelSize> taps;
    size_t count = 0;

    /// A kernel whose only weight is one copies its pixels, which the sums would give back as
    /// they are.
    bool copies() const { return count == 1 && taps[0].weight == 1 << kFractionBits; }

    /// Whether every channel's sum fits 16 bits, so that two channels can be summed in one word:
    /// with no weight below zero and all of them at most one, no sum exceeds 255 * 256. A shift's
    /// weights, at most four, always are so.
    bool fits_halves() const {
        if (count > kMaxHalvesTaps) return false;
        int32_t total = 0;
        for (size_t i = 0; i < count; ++i) {
            if (taps[i].weight < 0) return false;
            total += taps[i].weight;
        }
        return total <= 1 << kFractionBits;
    }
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

// The even channels of a pixel, and its odd ones, each in the low bytes of a 16-bit half.
constexpr uint32_t kEvenBytes = 0x00FF00FF;

/// The taps of a kernel that fits_halves(), each as the distance of its pixel from the window's
/// first byte.
struct HalvesTaps {
    std::array<ptrdiff_t, kMaxHalvesTaps> offsets;
    std::array<uint32_t, kMaxHalvesTaps> weights;
    size_t count;
};

HalvesTaps halves_taps(const Taps& taps, ptrdiff_t row_bytes) {
    HalvesTaps halves{};
    halves.count = taps.count;
    for (size_t i = 0; i < taps.count; ++i) {
        halves.offsets[i] = taps.taps[i].row * row_bytes + taps.taps[i].column * kChannels;
        halves.weights[i] = static_cast<uint32_t>(taps.taps[i].weight);
    }
    return halves;
}

/// convolve_pixel() over a row's pixels, with the two channels of each half of a word summed at
/// once: the same sums, so the same bytes. `count` is the taps' number where it is known when
/// compiled, which keeps their weights and offsets in registers, and 0 where it is not.
template <size_t count>
void convolve_row_in_halves(const HalvesTaps& taps, const uint8_t* window, uint8_t* out,
                            ptrdiff_t pixels) {
    const size_t tap_count = count ? count : taps.count;
    for (; pixels > 0; --pixels, window += kChannels, out += kChannels) {
        uint32_t even = 0, odd = 0;
#pragma GCC unroll 4
        for (size_t i = 0; i < tap_count; ++i) {
            uint32_t pixel;
            memcpy(&pixel, window + taps.offsets[i], sizeof(pixel));
            even += (pixel & kEvenBytes) * taps.weights[i];
            odd += (pixel >> 8 & kEvenBytes) * taps.weights[i];
        }
        const uint32_t result = (even >> kFractionBits & kEvenBytes) | (odd & ~kEvenBytes);
        memcpy(out, &result, sizeof(result));
    }
}

void convolve_in_halves(const HalvesTaps& taps, const uint8_t* window, uint8_t* out,
                        ptrdiff_t pixels) {
    // A shift along one axis has two weights, along both four.
    switch (taps.count) {
    case 2: return convolve_row_in_halves<2>(taps, window, out, pixels);
    case 4: return convolve_row_in_halves<4>(taps, window, out, pixels);
    default: return convolve_row_in_halves<0>(taps, window, out, pixels);
    }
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
    const bool in_halves = taps.fits_halves();
    const ptrdiff_t src_row_bytes = as_signed(src.stride) * kChannels;
    const ptrdiff_t dst_row_bytes = as_signed(dst.stride) * kChannels;
    const HalvesTaps halves = in_halves ? halves_taps(taps, src_row_bytes) : HalvesTaps{};

    // Only what lies outside the source is cleared; the rest is written once.
    const ptrdiff_t width = as_signed(dst.width);
    const DspArea reach = dsp_2d_kernel_reach(src, dst, offs_x, offs_y);
    const ptrdiff_t begin_x = as_signed(reach.x1), end_x = as_signed(reach.x2);
    const ptrdiff_t begin_y = as_signed(reach.y1), end_y = as_signed(reach.y2);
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
        if (in_halves) {
            convolve_in_halves(halves, window(begin_x), out_row + begin_x * kChannels,
                               end_x - begin_x);
            continue;
        }
        for (ptrdiff_t x = begin_x; x < end_x; ++x) {
            convolve_pixel(taps, window(x), src_row_bytes, out_row + x * kChannels);
        }
    }
}
