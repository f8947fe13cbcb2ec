/*
 * Turns the time elapsed in an animation into its present value, in integer arithmetic. The eased
 * paths map the time to a share of LV_BEZIER_VAL_MAX, run it through a cubic Bézier curve and
 * scale the distance from start to end by the result; the linear path divides directly.
 */
#include "lib/graphics/api/anim.h"

namespace {

constexpr int kCurveShift = 14;
constexpr int32_t kCurveEnd = 1 << kCurveShift;

/// One coordinate of the curve at parameter `t` (of kCurveEnd), scaled up by kCurveEnd.
int64_t curve_at(int64_t t, int32_t first, int32_t second) {
    const int64_t rest = kCurveEnd - t;
    // The sum carries three factors of kCurveEnd and the shift takes two off. At t = kCurveEnd it
    // is 2^52, hence the 64 bits.
    return (3 * rest * rest * t * first + 3 * rest * t * t * second +
            t * t * t * LV_BEZIER_VAL_MAX) >>
           (2 * kCurveShift);
}

int32_t progress(const lv_anim_t* anim) {
    return lv_map(anim->act_time, 0, anim->duration, 0, LV_BEZIER_VAL_MAX);
}

int32_t value_at(const lv_anim_t* anim, int32_t share) {
    const int64_t distance = int64_t(anim->end_value) - anim->start_value;
    return int32_t(anim->start_value + (distance * share >> LV_BEZIER_VAL_SHIFT));
}

int32_t follow(const lv_anim_t* anim, lv_anim_bezier3_para_t curve) {
    return value_at(anim, lv_cubic_bezier(progress(anim), curve.x1, curve.y1, curve.x2, curve.y2));
}

}  // namespace

// Clamps, and takes ranges that fall: 5 in 10 to 0, mapped to 0 to 100, gives 50. If both input
// limits are equal, one of the two tests returns before the division by zero.
int32_t lv_map(int32_t x, int32_t min_in, int32_t max_in, int32_t min_out, int32_t max_out) {
    const bool rising = max_in >= min_in;
    if (rising ? x >= max_in : x <= max_in) return max_out;
    if (rising ? x <= min_in : x >= min_in) return min_out;
    return int32_t(min_out + (int64_t(x) - min_in) * (int64_t(max_out) - min_out) /
                                 (int64_t(max_in) - min_in));
}

int32_t lv_cubic_bezier(int32_t x, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (x <= 0) return 0;
    if (x >= LV_BEZIER_VAL_MAX) return LV_BEZIER_VAL_MAX;
    // x grows with the parameter, which can therefore be found bit by bit.
    int32_t t = 0;
    // Keeps a bit if the curve's x does not pass the target. For ease-in-out at x = 512, t = 8192
    // gives 511.6 and stays; 12288 gives 742 and is dropped.
    for (int32_t bit = kCurveEnd / 2; bit > 0; bit /= 2) {
        if (curve_at(t + bit, x1, x2) <= int64_t(x) << kCurveShift) t += bit;
    }
    return int32_t((curve_at(t, y1, y2) + kCurveEnd / 2) >> kCurveShift);
}

int32_t lv_anim_path_linear(const lv_anim_t* anim) {
    // Not through value_at(): 1024 steps are too coarse for a long text's scroll.
    if (anim->act_time >= anim->duration) return anim->end_value;
    if (anim->act_time <= 0) return anim->start_value;
    const int64_t scaled = (int64_t(anim->end_value) - anim->start_value) * anim->act_time;
    // Division truncates towards zero; this makes negative offsets round down as well: -100 / 500
    // becomes -599 / 500 = -1.
    const int64_t round_down = scaled < 0 ? anim->duration - 1 : 0;
    return int32_t(anim->start_value + (scaled - round_down) / anim->duration);
}

int32_t lv_anim_path_ease_in(const lv_anim_t* anim) {
    return follow(anim, {430, 0, 1024, 1024});
}

int32_t lv_anim_path_ease_out(const lv_anim_t* anim) {
    return follow(anim, {0, 0, 593, 1024});
}

int32_t lv_anim_path_ease_in_out(const lv_anim_t* anim) {
    return follow(anim, {430, 0, 593, 1024});
}

int32_t lv_anim_path_custom_bezier3(const lv_anim_t* anim) {
    return follow(anim, anim->parameter.bezier3);
}
