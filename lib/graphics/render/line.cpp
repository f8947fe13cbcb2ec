/*
 * Draws a straight line as one task that steps along the longer axis and fades each pixel across
 * it by how much the line covers. Positions across are counted in 256ths of a pixel.
 * lv_draw_line() turns away a line without length, because LineTask divides by the length along
 * that axis.
 */
#include <cstdlib>

#include "lib/graphics/render/task.h"

using namespace gfx;

namespace {

constexpr int64_t kPixel = 256;

// Keeps each bit, from the highest down, whose square still fits, so the root is rounded down.
int64_t square_root(int64_t square) {
    int64_t root = 0;
    for (int64_t bit = int64_t{1} << 30; bit > 0; bit /= 2) {
        if ((root + bit) * (root + bit) <= square) root += bit;
    }
    return root;
}

/// Walks the line's longer axis; each step covers a band on the other, whose ends are soft.
class LineTask : public lv_draw_task_t {
public:
    explicit LineTask(const lv_draw_line_dsc_t& dsc)
        : from_(dsc.p1), to_(dsc.p2), color_(lv_color_to_32(dsc.color, dsc.opa)) {
        const int64_t dx = std::abs(to_.x - from_.x);
        const int64_t dy = std::abs(to_.y - from_.y);
        major_ = dx >= dy ? kX : kY;
        if (along(from_, major_) > along(to_, major_)) std::swap(from_, to_);
        // A slanted line is cut at an angle, so its band is wider than the line: width 2 over 30
        // by 40 pixels gives 2 * 12800 / 40 = 640, or 2.5 pixels.
        band_ = dsc.width * square_root((dx * dx + dy * dy) * kPixel * kPixel) / std::max(dx, dy);
        // An even width lies between two pixels, so that a straight line stays crisp.
        centre_ = dsc.width % 2 == 0 ? 0 : kPixel / 2;
    }

    void render(const Surface& surface) const override {
        const Axis minor = across(major_);
        lv_point_t from = from_;
        lv_point_t to = to_;
        const int32_t first = along(from, major_);
        const int32_t run = along(to, major_) - first;
        const int64_t rise = (along(to, minor) - along(from, minor)) * kPixel;

        const int32_t end = std::min(first + run, stop(clip, major_));
        for (int32_t i = std::max(first, start(clip, major_)); i < end; ++i) {
            // For a level line at 5, width 1 starts at 1280 + 128 - 128 and fills row 5 alone;
            // width 2 starts at 1280 - 256 and fills rows 4 and 5.
            const int64_t low =
                along(from, minor) * kPixel + centre_ + rise * (i - first) / run - band_ / 2;
            for (int32_t j = start(clip, minor); j < stop(clip, minor); ++j) {
                const int64_t covered =
                    std::min(low + band_, (j + 1) * kPixel) - std::max(low, j * kPixel);
                if (covered <= 0) continue;
                const lv_color32_t color = faded(color_, lv_opa_t(covered * 255 / kPixel));
                surface.fill(major_ == kX ? i : j, major_ == kX ? j : i, 1, color);
            }
        }
    }

private:
    lv_point_t from_, to_;
    lv_color32_t color_;
    Axis major_;
    int64_t band_;
    int64_t centre_;
};

}  // namespace

void lv_draw_line_dsc_init(lv_draw_line_dsc_t* dsc) {
    *dsc = {.width = 1, .opa = LV_OPA_COVER};
}

void lv_draw_line(lv_layer_t* layer, const lv_draw_line_dsc_t* dsc) {
    const auto [x1, y1] = dsc->p1;
    const auto [x2, y2] = dsc->p2;
    if (dsc->width <= 0 || (x1 == x2 && y1 == y2)) return;
    // Half the band is at most about 0.71 of the width, so growing by the whole width leaves room
    // for it.
    queue<LineTask>(layer, grown(enclose({x1, y1, x1, y1}, {x2, y2, x2, y2}), dsc->width), *dsc);
}
