// Reading an object's box, and the setters that are shorthands for its styles.

#include "lib/graphics/extensions.h"
#include "lib/graphics/tree/box_style.h"
#include "lib/graphics/tree/layout.h"

using namespace gfx;

namespace gfx {

namespace {

/// The padding and the border that take room on each side, read at once: one walk of the styles
/// serves all four sides of both.
struct Border {
    // The asserts hold the library's table to top, bottom, left, right, the order of the enum
    // below: main_numbers() fills `pads` in table order, so any other order would put a padding on
    // the wrong side unnoticed.
    explicit Border(const lv_obj_t* obj) : pads(main_numbers<LV_STYLE_PAD_TOP, 4>(obj)) {
        static_assert(
            box_style::slot_of(LV_STYLE_PAD_BOTTOM) == box_style::slot_of(LV_STYLE_PAD_TOP) + 1 &&
            box_style::slot_of(LV_STYLE_PAD_LEFT) == box_style::slot_of(LV_STYLE_PAD_TOP) + 2 &&
            box_style::slot_of(LV_STYLE_PAD_RIGHT) == box_style::slot_of(LV_STYLE_PAD_TOP) + 3);
        const int32_t width = main_number<LV_STYLE_BORDER_WIDTH>(obj);
        if (width <= 0) return;
        const auto sides = lv_border_side_t(main_number<LV_STYLE_BORDER_SIDE>(obj));
        // Paddings of 10 all round and a border of 2 on the top and left sides make `pads` 12, 10,
        // 12, 10.
        if (sides & LV_BORDER_SIDE_TOP) pads[kTop] += width;
        if (sides & LV_BORDER_SIDE_BOTTOM) pads[kBottom] += width;
        if (sides & LV_BORDER_SIDE_LEFT) pads[kLeft] += width;
        if (sides & LV_BORDER_SIDE_RIGHT) pads[kRight] += width;
    }

    Sides along(Axis axis) const {
        return axis == kX ? Sides{pads[kLeft], pads[kRight]} : Sides{pads[kTop], pads[kBottom]};
    }

    enum : size_t { kTop, kBottom, kLeft, kRight };
    std::array<int32_t, 4> pads;
};

}  // namespace

Sides space(const lv_obj_t* obj, Axis axis) {
    return Border(obj).along(axis);
}

Sides margin(const lv_obj_t* obj, Axis axis) {
    static_assert(
        box_style::slot_of(LV_STYLE_MARGIN_BOTTOM) == box_style::slot_of(LV_STYLE_MARGIN_TOP) + 1 &&
        box_style::slot_of(LV_STYLE_MARGIN_LEFT) == box_style::slot_of(LV_STYLE_MARGIN_TOP) + 2 &&
        box_style::slot_of(LV_STYLE_MARGIN_RIGHT) == box_style::slot_of(LV_STYLE_MARGIN_TOP) + 3);
    // Left and right are neighbours in the table, as are top and bottom, so either axis needs one
    // lookup of two numbers, not four.
    if (axis == kX) {
        const auto [left, right] = main_numbers<LV_STYLE_MARGIN_LEFT, 2>(obj);
        return {left, right};
    }
    const auto [top, bottom] = main_numbers<LV_STYLE_MARGIN_TOP, 2>(obj);
    return {top, bottom};
}

// Areas include their last pixel, so each end moves inwards by the space alone: 0 to 99 with 12
// before and 10 after gives 12 to 89, 78 pixels. Nothing is clamped: space larger than the box
// gives an end before the start.
lv_area_t content_area(const lv_obj_t* obj) {
    const Border border(obj);
    const Sides x = border.along(kX);
    const Sides y = border.along(kY);
    const lv_area_t& box = obj->coords;
    return {box.x1 + x.before, box.y1 + y.before, box.x2 - x.after, box.y2 - y.after};
}

// In line in both: scrolling asks for one axis, and a call more would cost it.
[[gnu::always_inline]] inline lv_point_t asked_self_size(const lv_obj_t* obj) {
    // Zeroed, because send_event() makes no event when no class or listener handles it, and the
    // answer is then 0 by 0.
    lv_point_t size{};
    gfx::send_event<LV_EVENT_GET_SELF_SIZE>(const_cast<lv_obj_t*>(obj), &size);
    return size;
}

lv_point_t self_size(const lv_obj_t* obj) {
    return asked_self_size(obj);
}

int32_t self_size(const lv_obj_t* obj, Axis axis) {
    lv_point_t size = asked_self_size(obj);
    return along(size, axis);
}

// An object without a parent never fits its content, nor does an axis whose `w_layout` or
// `h_layout` is set, whatever its style says.
bool fits_content(const lv_obj_t* obj, Axis axis) {
    if (!obj->parent || (axis == kX ? obj->w_layout : obj->h_layout)) return false;
    return (axis == kX ? main_size<LV_STYLE_WIDTH>(obj) : main_size<LV_STYLE_HEIGHT>(obj)) ==
           LV_SIZE_CONTENT;
}

bool is_content(const lv_obj_t* obj) {
    return !lv_obj_has_flag_any(obj, lv_obj_flag_t(LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_FLOATING));
}

}  // namespace gfx

namespace {

// Counted from the start of the parent's content area, with the scroll added back unless the
// object floats. With content starting at 20 and a scroll of 30, a child at 0 on the screen has
// position 10, or -20 if it floats.
int32_t position(const lv_obj_t* obj, Axis axis) {
    const int32_t on_screen = start(obj->coords, axis);
    if (!obj->parent) return on_screen;
    const bool floats = lv_obj_has_flag(obj, LV_OBJ_FLAG_FLOATING);
    return on_screen - start(content_area(obj->parent), axis) +
           (floats ? 0 : along(obj->parent->node->scroll, axis));
}

}  // namespace

namespace gfx {

bool has_layout(const lv_obj_t* obj) {
    return main_number<LV_STYLE_LAYOUT>(obj) != LV_LAYOUT_NONE;
}

bool is_placed_by(const lv_obj_t* child, bool parent_has_layout) {
    return parent_has_layout && is_content(child) &&
           !lv_obj_has_flag(child, LV_OBJ_FLAG_IGNORE_LAYOUT);
}

}  // namespace gfx

bool lv_obj_is_layout_positioned(const lv_obj_t* obj) {
    return obj->parent && is_content(obj) && !lv_obj_has_flag(obj, LV_OBJ_FLAG_IGNORE_LAYOUT) &&
           has_layout(obj->parent);
}

void lv_obj_set_width(lv_obj_t* obj, int32_t width) {
    lv_obj_set_style_width(obj, width, LV_PART_MAIN);
}

void lv_obj_set_height(lv_obj_t* obj, int32_t height) {
    lv_obj_set_style_height(obj, height, LV_PART_MAIN);
}

void lv_obj_set_size(lv_obj_t* obj, int32_t width, int32_t height) {
    set_local_styles(
        obj, {{LV_STYLE_WIDTH, to_style_value(width)}, {LV_STYLE_HEIGHT, to_style_value(height)}},
        LV_PART_MAIN);
}

void lv_obj_set_content_width(lv_obj_t* obj, int32_t width) {
    // Padding and border are read now and added to the raw number, so `width` must be plain
    // pixels: 100 with 10 of padding and 2 of border on both sides sets 124. A later change of
    // padding does not adjust it.
    lv_obj_set_width(obj, width + space(obj, kX).sum());
}

void lv_obj_set_content_height(lv_obj_t* obj, int32_t height) {
    lv_obj_set_height(obj, height + space(obj, kY).sum());
}

void lv_obj_set_x(lv_obj_t* obj, int32_t x) {
    lv_obj_set_style_x(obj, x, LV_PART_MAIN);
}

void lv_obj_set_y(lv_obj_t* obj, int32_t y) {
    lv_obj_set_style_y(obj, y, LV_PART_MAIN);
}

void lv_obj_set_pos(lv_obj_t* obj, int32_t x, int32_t y) {
    set_local_styles(obj, {{LV_STYLE_X, to_style_value(x)}, {LV_STYLE_Y, to_style_value(y)}},
                     LV_PART_MAIN);
}

void lv_obj_set_align(lv_obj_t* obj, lv_align_t align) {
    lv_obj_set_style_align(obj, align, LV_PART_MAIN);
}

void lv_obj_align(lv_obj_t* obj, lv_align_t align, int32_t x, int32_t y) {
    set_local_styles(obj,
                     {{LV_STYLE_ALIGN, to_style_value(align)},
                      {LV_STYLE_X, to_style_value(x)},
                      {LV_STYLE_Y, to_style_value(y)}},
                     LV_PART_MAIN);
}

void lv_obj_center(lv_obj_t* obj) {
    // The zeros also replace any x and y set before.
    lv_obj_align(obj, LV_ALIGN_CENTER, 0, 0);
}

void lv_obj_align_to(lv_obj_t* obj, const lv_obj_t* base, lv_align_t align, int32_t x, int32_t y) {
    // Coordinates are read below, so a pending layout has to run first.
    lv_obj_update_layout(obj);
    if (!base) base = obj->parent;
    // Alignments after LV_ALIGN_CENTER put the object outside the base and count from its whole
    // box; the others count from its content area.
    const lv_area_t box = align > LV_ALIGN_CENTER ? base->coords : content_area(base);
    lv_point_t place{x, y};
    for (const Axis axis : kAxes) {
        const int32_t target =
            start(box, axis) +
            anchor_offset(anchor(align, axis), extent(box, axis), extent(obj->coords, axis));
        // The asked offset, plus the present position, plus the way still to go: x of 5, position
        // 10, at 50 on the screen with a target of 80, gives 5 + 10 + 80 - 50 = 45.
        along(place, axis) += position(obj, axis) + target - start(obj->coords, axis);
    }
    // position() counts from the top left of the parent's content, hence this alignment. The
    // result is a fixed offset, so the object does not follow the base when that moves later.
    lv_obj_align(obj, LV_ALIGN_TOP_LEFT, place.x, place.y);
}

void lv_obj_get_coords(const lv_obj_t* obj, lv_area_t* coords) {
    *coords = obj->coords;
}

void lv_obj_get_content_coords(const lv_obj_t* obj, lv_area_t* coords) {
    *coords = content_area(obj);
}

int32_t lv_obj_get_x(const lv_obj_t* obj) {
    return position(obj, kX);
}

int32_t lv_obj_get_y(const lv_obj_t* obj) {
    return position(obj, kY);
}

int32_t lv_obj_get_width(const lv_obj_t* obj) {
    return width(obj->coords);
}

int32_t lv_obj_get_height(const lv_obj_t* obj) {
    return height(obj->coords);
}

int32_t lv_obj_get_content_width(const lv_obj_t* obj) {
    // Negative where padding and border take more than the box has.
    return width(obj->coords) - space(obj, kX).sum();
}

int32_t lv_obj_get_content_height(const lv_obj_t* obj) {
    return height(obj->coords) - space(obj, kY).sum();
}

int32_t lv_obj_get_self_width(const lv_obj_t* obj) {
    return self_size(obj, kX);
}

int32_t lv_obj_get_self_height(const lv_obj_t* obj) {
    return self_size(obj, kY);
}

bool lv_obj_refresh_self_size(lv_obj_t* obj) {
    // Where neither axis fits the content, a new content size cannot change the box, so no layout
    // is asked for.
    if (!fits_content(obj, kX) && !fits_content(obj, kY)) return false;
    lv_obj_mark_layout_as_dirty(obj);
    return true;
}
