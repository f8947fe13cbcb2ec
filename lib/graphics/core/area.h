/// Arithmetic on areas, and on one axis of them at a time.
#pragma once

#include <algorithm>
#include <array>

#include "lib/graphics/api/geometry.h"

namespace gfx {

/// Sizes and offsets are cut to this, so that no sum or product of coordinates overflows.
inline constexpr int32_t kMaxExtent = 1 << 20;

constexpr int32_t width(const lv_area_t& a) {
    return lv_area_get_width(&a);
}

constexpr int32_t height(const lv_area_t& a) {
    return lv_area_get_height(&a);
}

// Areas include their last pixel, so x2 == x1 is one pixel wide and x2 == x1 - 1 is empty.
constexpr bool is_empty(const lv_area_t& a) {
    return a.x2 < a.x1 || a.y2 < a.y1;
}

constexpr lv_area_t area_at(int32_t x, int32_t y, int32_t w, int32_t h) {
    return {x, y, x + w - 1, y + h - 1};
}

// Areas that lie apart give a reversed result, which is_empty() detects: x 0 to 9 and 20 to 29
// give 20 to 9.
constexpr lv_area_t intersect(const lv_area_t& a, const lv_area_t& b) {
    return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

// An empty argument is not skipped; its coordinates can still widen the result.
constexpr lv_area_t enclose(const lv_area_t& a, const lv_area_t& b) {
    return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

// For an empty `inner` the answer depends on where its coordinates lie.
constexpr bool contains(const lv_area_t& outer, const lv_area_t& inner) {
    return intersect(outer, inner) == inner;
}

constexpr lv_area_t moved(const lv_area_t& a, int32_t dx, int32_t dy) {
    return {a.x1 + dx, a.y1 + dy, a.x2 + dx, a.y2 + dy};
}

// A negative `by` shrinks: -2 leaves nothing of an area 4 pixels wide.
constexpr lv_area_t grown(const lv_area_t& a, int32_t by) {
    return {a.x1 - by, a.y1 - by, a.x2 + by, a.y2 + by};
}

enum Axis : uint8_t { kX, kY };
inline constexpr std::array kAxes = {kX, kY};

constexpr Axis across(Axis axis) {
    return axis == kX ? kY : kX;
}

constexpr int32_t start(const lv_area_t& a, Axis axis) {
    return axis == kX ? a.x1 : a.y1;
}

/// One past the last pixel.
constexpr int32_t stop(const lv_area_t& a, Axis axis) {
    return (axis == kX ? a.x2 : a.y2) + 1;
}

constexpr int32_t extent(const lv_area_t& a, Axis axis) {
    return stop(a, axis) - start(a, axis);
}

constexpr int32_t& along(lv_point_t& point, Axis axis) {
    return axis == kX ? point.x : point.y;
}

/// Where on one axis an alignment puts a thing, relative to another.
enum class Anchor : uint8_t { Before, Start, Middle, End, After };

constexpr Anchor anchor(lv_align_t align, Axis axis) {
    using enum Anchor;
    // One row for each lv_align_t value, in the order of that enum, with the anchor on x and then
    // on y. Row 2, {Middle, Start}, centres horizontally at the top edge.
    constexpr Anchor kAnchors[][2] = {
        {Start, Start},  {Start, Start},   {Middle, Start},  {End, Start},   {Start, End},
        {Middle, End},   {End, End},       {Start, Middle},  {End, Middle},  {Middle, Middle},
        {Start, Before}, {Middle, Before}, {End, Before},    {Start, After}, {Middle, After},
        {End, After},    {Before, Start},  {Before, Middle}, {Before, End},  {After, Start},
        {After, Middle}, {After, End},
    };
    return align < std::size(kAnchors) ? kAnchors[align][axis] : Start;
}

// With 100 of room and a size of 30: Before -30, Start 0, Middle 35, End 70, After 100. For a size
// larger than the room, End is negative, so the thing sticks out before the start.
constexpr int32_t anchor_offset(Anchor anchor, int32_t room, int32_t size) {
    switch (anchor) {
    case Anchor::Before: return -size;
    case Anchor::Middle: return room / 2 - size / 2;
    case Anchor::End: return room - size;
    case Anchor::After: return room;
    default: return 0;
    }
}

}  // namespace gfx
