#pragma once

#include "lib/graphics/api/color.h"
#include "lib/graphics/core/area.h"

namespace gfx {

struct RoundedRect {
    /// Keeps the squares in coverage() within 32 bits.
    static constexpr int32_t kMaxRadius = 8191;

    RoundedRect(const lv_area_t& box, int32_t wanted_radius)
        : area(box),
          radius(std::max<int32_t>(
              0, std::min({wanted_radius, width(box) / 2, height(box) / 2, kMaxRadius}))) {}

    /// How many pixels at each end of a row may be less than covered.
    int32_t inset(int32_t y) const {
        return y < area.y1 + radius || y > area.y2 - radius ? radius : 0;
    }

    /// How much of a pixel lies inside.
    lv_opa_t coverage(int32_t x, int32_t y) const {
        if (x < area.x1 || x > area.x2 || y < area.y1 || y > area.y2) return LV_OPA_TRANSP;
        // From the centre of the corner's circle to the centre of the pixel, in half pixels.
        const int32_t dx = 2 * (radius - std::min(x - area.x1, area.x2 - x)) - 1;
        const int32_t dy = 2 * (radius - std::min(y - area.y1, area.y2 - y)) - 1;
        if (dx < 0 || dy < 0) return LV_OPA_COVER;
        // Near the edge, the square of the distance is as good as linear in the distance.
        const int32_t ramp = 8 * radius;
        const int32_t depth = 4 * radius * (radius + 1) - (dx * dx + dy * dy);
        return lv_opa_t(std::clamp<int32_t>(depth, 0, ramp) * LV_OPA_COVER / ramp);
    }

    lv_area_t area;
    int32_t radius;
};

}  // namespace gfx
