/// Points, areas and coordinates.
#pragma once

#include <cstdint>

#include "lib/graphics/api/types.h"

struct lv_point_t {
    int32_t x, y;
};

/// Both corners belong to the area.
struct lv_area_t {
    int32_t x1, y1, x2, y2;

    bool operator==(const lv_area_t&) const = default;
};

// A coordinate is a number of pixels, or, with bit 29 set, a percentage or "fit the content".
inline constexpr int32_t LV_COORD_TYPE_SPEC = 1 << 29;
inline constexpr int32_t LV_COORD_MAX = LV_COORD_TYPE_SPEC - 1;
inline constexpr int32_t LV_COORD_MIN = -LV_COORD_MAX;
inline constexpr int32_t LV_SIZE_CONTENT = LV_COORD_TYPE_SPEC | LV_COORD_MAX;
inline constexpr int32_t LV_PCT_POS_MAX = (LV_COORD_MAX - 1) / 2;

/// For constants: LV_PCT() is a constant expression, lv_pct() is not.
constexpr int32_t LV_PCT(int32_t percent) {
    percent = percent < -LV_PCT_POS_MAX  ? -LV_PCT_POS_MAX
              : percent > LV_PCT_POS_MAX ? LV_PCT_POS_MAX
                                         : percent;
    return LV_COORD_TYPE_SPEC | (percent < 0 ? LV_PCT_POS_MAX - percent : percent);
}

inline int32_t lv_pct(int32_t percent) {
    return LV_PCT(percent);
}

constexpr bool LV_COORD_IS_PCT(int32_t coord) {
    return coord >= LV_COORD_TYPE_SPEC && coord < LV_SIZE_CONTENT;
}

constexpr int32_t LV_COORD_GET_PCT(int32_t coord) {
    const int32_t stored = coord & LV_COORD_MAX;
    return stored > LV_PCT_POS_MAX ? LV_PCT_POS_MAX - stored : stored;
}

enum lv_align_t {
    LV_ALIGN_DEFAULT,
    LV_ALIGN_TOP_LEFT,
    LV_ALIGN_TOP_MID,
    LV_ALIGN_TOP_RIGHT,
    LV_ALIGN_BOTTOM_LEFT,
    LV_ALIGN_BOTTOM_MID,
    LV_ALIGN_BOTTOM_RIGHT,
    LV_ALIGN_LEFT_MID,
    LV_ALIGN_RIGHT_MID,
    LV_ALIGN_CENTER,
    // Only for lv_obj_align_to().
    LV_ALIGN_OUT_TOP_LEFT,
    LV_ALIGN_OUT_TOP_MID,
    LV_ALIGN_OUT_TOP_RIGHT,
    LV_ALIGN_OUT_BOTTOM_LEFT,
    LV_ALIGN_OUT_BOTTOM_MID,
    LV_ALIGN_OUT_BOTTOM_RIGHT,
    LV_ALIGN_OUT_LEFT_TOP,
    LV_ALIGN_OUT_LEFT_MID,
    LV_ALIGN_OUT_LEFT_BOTTOM,
    LV_ALIGN_OUT_RIGHT_TOP,
    LV_ALIGN_OUT_RIGHT_MID,
    LV_ALIGN_OUT_RIGHT_BOTTOM,
};

constexpr int32_t lv_area_get_width(const lv_area_t* area) {
    return area->x2 - area->x1 + 1;
}

constexpr int32_t lv_area_get_height(const lv_area_t* area) {
    return area->y2 - area->y1 + 1;
}
