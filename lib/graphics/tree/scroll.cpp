/*
 * Keeps a scroll position per axis on each object's node and moves the object's content to match
 * it, at once or through an animation. Requests to scroll meet in scroll_to(), which ends a
 * running animation on that axis, announces the new scroll and then starts an animation or jumps.
 * Both ways change the position through set_scroll(), which shifts the content and reports each
 * step. Limits, scroll bars and scrolling into view are worked out from the children's present
 * coordinates, which already include the scroll, so layout has to be up to date before they are
 * asked for.
 */
#include "lib/graphics/tree/scroll.h"

#include <cstdlib>

#include "lib/graphics/core/painting.h"
#include "lib/graphics/extensions.h"
#include "lib/graphics/tree/display.h"
#include "lib/graphics/tree/layout.h"

using namespace gfx;

namespace {

constexpr int32_t kMinScrollMs = 200;
constexpr int32_t kMaxScrollMs = 400;
constexpr int32_t kMinThumbLength = 8;

// A positive position means that the content has moved towards the start by that many pixels.
int32_t scrolled(const lv_obj_t* obj, Axis axis) {
    return along(obj->node->scroll, axis);
}

// How far the content reaches past the far edge of the content area, negative when it ends short
// of it. The children's coordinates already include the scroll, but the object's own size does
// not, so the scroll is taken off only there.
int32_t remaining(const lv_obj_t* obj, Axis axis) {
    const lv_area_t room = content_area(obj);
    int32_t end = start(room, axis) - scrolled(obj, axis) + self_size(obj, axis);
    for (const lv_obj_t* child : obj->node->children) {
        if (!is_content(child)) continue;
        end = std::max(end, stop(child->coords, axis) + margin(child, axis).after);
    }
    return end - stop(room, axis);
}

// The new position is stored before the content is shifted and the event sent, so handlers that
// ask for it read the new one. The content moves against the position: from 30 to 50 shifts it by
// -20.
void set_scroll(lv_obj_t* obj, Axis axis, int32_t position) {
    // Animations come straight here on each step without passing through scroll_to(), so the check
    // is needed in both.
    refuse_while_painting("scrolled");
    lv_point_t shift{};
    along(shift, axis) = scrolled(obj, axis) - position;
    if (along(shift, axis) == 0) return;
    along(obj->node->scroll, axis) = position;
    shift_content(obj, shift.x, shift.y);
    lv_obj_invalidate(obj);
    gfx::send_event<LV_EVENT_SCROLL>(obj, nullptr);
}

// One function for each axis, because an animation is found again by its object and callback:
// stopping one axis must leave the other running.
template <Axis axis>
void animate_scroll(void* obj, int32_t position) {
    set_scroll(static_cast<lv_obj_t*>(obj), axis, position);
}

constexpr lv_anim_exec_xcb_t kAnimateScroll[] = {animate_scroll<kX>, animate_scroll<kY>};

// An animation deleted early does not reach its completed callback, so the end of its scroll is
// reported here.
void stop_on(lv_obj_t* obj, Axis axis) {
    if (lv_anim_delete(obj, kAnimateScroll[axis])) {
        gfx::send_event<LV_EVENT_SCROLL_END>(obj, nullptr);
    }
}

/// At half the display a second, but never slow enough to be in the way.
lv_anim_t scroll_animation(lv_obj_t* obj, Axis axis, int32_t position) {
    // At least 1, as the duration is divided by it.
    const int32_t speed = std::max<int32_t>(1, extent(obj->node->display->area, axis) / 2);
    // Capped at one second's travel, which is beyond the longest duration anyway and keeps the
    // product below small. On a display 240 wide the speed is 120: 36 pixels take 300 ms, 24 or
    // fewer take 200, and 48 or more take 400.
    const int32_t distance = std::min<int32_t>(std::abs(position - scrolled(obj, axis)), speed);
    lv_anim_t anim;
    lv_anim_init(&anim);
    lv_anim_set_var(&anim, obj);
    lv_anim_set_exec_cb(&anim, kAnimateScroll[axis]);
    lv_anim_set_completed_cb(&anim, [](lv_anim_t* anim) {
        gfx::send_event<LV_EVENT_SCROLL_END>(static_cast<lv_obj_t*>(anim->var), nullptr);
    });
    lv_anim_set_path_cb(&anim, lv_anim_path_ease_out);
    lv_anim_set_values(&anim, scrolled(obj, axis), position);
    lv_anim_set_duration(&anim, std::clamp(distance * 1000 / speed, kMinScrollMs, kMaxScrollMs));
    return anim;
}

void scroll_to(lv_obj_t* obj, Axis axis, int32_t position, bool animate) {
    refuse_while_painting("scrolled");
    stop_on(obj, axis);
    if (position == scrolled(obj, axis)) return;
    lv_anim_t anim = scroll_animation(obj, axis, position);
    // Handlers get the animation before it starts and may change it, or null for a jump. On any
    // result but OK the object may be gone, so it is not touched again.
    if (gfx::send_event<LV_EVENT_SCROLL_BEGIN>(obj, animate ? &anim : nullptr) != LV_RESULT_OK) {
        return;
    }
    // An animation cut to nothing must not leave one frame at the old position.
    if (animate && (anim.duration > 0 || anim.act_time < 0)) {
        lv_anim_start(&anim);
    } else {
        set_scroll(obj, axis, position);
        gfx::send_event<LV_EVENT_SCROLL_END>(obj, nullptr);
    }
}

// The furthest position is the present one plus what remains. Content shorter than the room makes
// that negative, and the outer maximum then gives 0.
int32_t within_content(const lv_obj_t* obj, Axis axis, int32_t position) {
    return std::max<int32_t>(0, std::min(position, scrolled(obj, axis) + remaining(obj, axis)));
}

void scroll_to_bounded(lv_obj_t* obj, Axis axis, int32_t position, bool animate) {
    lv_obj_update_layout(obj);
    scroll_to(obj, axis, within_content(obj, axis, position), animate);
}

/// The scroll position of `parent` that shows `area`.
int32_t position_showing(const lv_obj_t* parent, Axis axis, const lv_area_t& area) {
    const lv_area_t room = content_area(parent);
    const int32_t now = scrolled(parent, axis);
    // The positions at which the area's start or its end would meet that of the room. With a room
    // of 0 to 99, a position of 20 and an area of 110 to 129, they are 130 and 50; the area lies
    // past the end, so 50 is chosen as the shorter way.
    const int32_t at_start = now + start(area, axis) - start(room, axis);
    const int32_t at_end = now + stop(area, axis) - stop(room, axis);
    // Snapped positions are not held within the content, so that a first or last child can be
    // aligned too.
    switch (parent->node->snap[axis]) {
    case LV_SCROLL_SNAP_START: return at_start;
    case LV_SCROLL_SNAP_END: return at_end;
    case LV_SCROLL_SNAP_CENTER: return at_start + extent(area, axis) / 2 - extent(room, axis) / 2;
    default: break;
    }
    const bool in_view = at_start >= now && at_end <= now;
    // An area that covers the room at both ends stays put, since moving would show no more of it.
    const bool fills_view = at_start <= now && at_end >= now;
    if (in_view || fills_view) return now;
    return within_content(parent, axis, at_start < now ? at_start : at_end);
}

/// Returns where `area` will lie when the scrolling is over.
lv_area_t scroll_into_view(lv_obj_t* parent, const lv_area_t& area, bool animate) {
    if (!lv_obj_has_flag(parent, LV_OBJ_FLAG_SCROLLABLE)) return area;
    lv_point_t shift{};
    for (const Axis axis : kAxes) {
        const int32_t position = position_showing(parent, axis, area);
        // Taken before scroll_to(), as a jump changes the position at once and the difference
        // would then be 0.
        along(shift, axis) = scrolled(parent, axis) - position;
        scroll_to(parent, axis, position, animate);
    }
    return moved(area, shift.x, shift.y);
}

bool may_show_scrollbars(const lv_obj_t* obj) {
    return obj->node->scrollbar_mode != LV_SCROLLBAR_MODE_OFF &&
           lv_obj_has_flag(obj, LV_OBJ_FLAG_SCROLLABLE) &&
           lv_obj_get_style_width(obj, LV_PART_SCROLLBAR) > 0;
}

void draw_scrollbar(lv_obj_t* obj, Axis axis, lv_layer_t* layer) {
    const int32_t before = std::max<int32_t>(0, scrolled(obj, axis));
    // All the pixels out of view on both sides; a position before the start counts as 0.
    const int32_t range = before + std::max<int32_t>(0, remaining(obj, axis));
    if (range == 0 && obj->node->scrollbar_mode != LV_SCROLLBAR_MODE_ON) return;

    const lv_area_t& box = obj->coords;
    const lv_area_t track{box.x1 + lv_obj_get_style_pad_left(obj, LV_PART_SCROLLBAR),
                          box.y1 + lv_obj_get_style_pad_top(obj, LV_PART_SCROLLBAR),
                          box.x2 - lv_obj_get_style_pad_right(obj, LV_PART_SCROLLBAR),
                          box.y2 - lv_obj_get_style_pad_bottom(obj, LV_PART_SCROLLBAR)};
    const int32_t room = extent(track, axis);
    const int32_t shown = extent(box, axis);
    int32_t length = lv_obj_get_style_length(obj, LV_PART_SCROLLBAR);
    // The thumb is to its track as the box is to the whole content. With a box and track of 100,
    // 50 pixels hidden before and 150 after, the length is 33 and the thumb starts 16 into the
    // track. The minimum applies only to a derived length, and a short track cuts either kind.
    if (length <= 0) length = std::max(kMinThumbLength, lv_map(shown, 0, shown + range, 0, room));
    length = std::min(length, room);
    const int32_t at = start(track, axis) + lv_map(before, 0, range, 0, room - length);
    const int32_t thickness = lv_obj_get_style_width(obj, LV_PART_SCROLLBAR);
    // Against the bottom of the track for the horizontal bar, against its right for the vertical
    // one.
    const int32_t side = stop(track, across(axis)) - thickness;
    const lv_area_t thumb =
        axis == kX ? area_at(at, side, length, thickness) : area_at(side, at, thickness, length);

    lv_draw_rect_dsc_t rect;
    lv_draw_rect_dsc_init(&rect);
    lv_obj_init_draw_rect_dsc(obj, LV_PART_SCROLLBAR, &rect);
    lv_draw_rect(layer, &rect, &thumb);
}

}  // namespace

namespace gfx {

void stop_scrolling(lv_obj_t* obj) {
    for (const Axis axis : kAxes) stop_on(obj, axis);
}

void pull_back_scroll(lv_obj_t* obj) {
    for (const Axis axis : kAxes) {
        const int32_t now = scrolled(obj, axis);
        // Snapping may rightly leave a position beyond the content, so those axes are left alone.
        if (now <= 0 || obj->node->snap[axis] != LV_SCROLL_SNAP_NONE) continue;
        // Scrolled by 40 with content that now ends 15 short of the edge, the object goes back to
        // 25.
        const int32_t position = within_content(obj, axis, now);
        if (position != now) scroll_to(obj, axis, position, LV_ANIM_OFF);
    }
}

void draw_scrollbars(lv_obj_t* obj, lv_layer_t* layer) {
    if (!may_show_scrollbars(obj)) return;
    for (const Axis axis : kAxes) draw_scrollbar(obj, axis, layer);
}

void invalidate_scrollbars(lv_obj_t* obj) {
    // Where the next frame redraws the object already, the invalidation would only ask for that
    // frame, and the scroll bar's style need not be looked up: every object of a new screen.
    lv_display_t* display = obj->node->display;
    if (display->redraws(drawn_area(obj))) return display->request_refresh();
    if (may_show_scrollbars(obj)) lv_obj_invalidate(obj);
}

}  // namespace gfx

void lv_obj_set_scrollbar_mode(lv_obj_t* obj, lv_scrollbar_mode_t mode) {
    obj->node->scrollbar_mode = mode;
    lv_obj_invalidate(obj);
}

lv_scrollbar_mode_t lv_obj_get_scrollbar_mode(const lv_obj_t* obj) {
    return obj->node->scrollbar_mode;
}

// Only stored: the content stays where it is until the next scroll into view.
void lv_obj_set_scroll_snap_x(lv_obj_t* obj, lv_scroll_snap_t snap) {
    obj->node->snap[kX] = snap;
}

void lv_obj_set_scroll_snap_y(lv_obj_t* obj, lv_scroll_snap_t snap) {
    obj->node->snap[kY] = snap;
}

lv_scroll_snap_t lv_obj_get_scroll_snap_x(const lv_obj_t* obj) {
    return obj->node->snap[kX];
}

lv_scroll_snap_t lv_obj_get_scroll_snap_y(const lv_obj_t* obj) {
    return obj->node->snap[kY];
}

int32_t lv_obj_get_scroll_x(const lv_obj_t* obj) {
    return scrolled(obj, kX);
}

int32_t lv_obj_get_scroll_y(const lv_obj_t* obj) {
    return scrolled(obj, kY);
}

int32_t lv_obj_get_scroll_top(const lv_obj_t* obj) {
    return scrolled(obj, kY);
}

// Negative when the content ends above the bottom edge.
int32_t lv_obj_get_scroll_bottom(const lv_obj_t* obj) {
    return remaining(obj, kY);
}

int32_t lv_obj_get_scroll_left(const lv_obj_t* obj) {
    return scrolled(obj, kX);
}

int32_t lv_obj_get_scroll_right(const lv_obj_t* obj) {
    return remaining(obj, kX);
}

// The deltas move the content, so a positive one lowers the position: 30 with a dx of 10 becomes
// 20. The result is not limited and may lie outside the content.
void lv_obj_scroll_by(lv_obj_t* obj, int32_t dx, int32_t dy, lv_anim_enable_t animate) {
    if (dx != 0) scroll_to(obj, kX, scrolled(obj, kX) - dx, animate);
    if (dy != 0) scroll_to(obj, kY, scrolled(obj, kY) - dy, animate);
}

void lv_obj_scroll_by_bounded(lv_obj_t* obj, int32_t dx, int32_t dy, lv_anim_enable_t animate) {
    if (dx != 0) scroll_to_bounded(obj, kX, scrolled(obj, kX) - dx, animate);
    if (dy != 0) scroll_to_bounded(obj, kY, scrolled(obj, kY) - dy, animate);
}

void lv_obj_scroll_to_x(lv_obj_t* obj, int32_t x, lv_anim_enable_t animate) {
    scroll_to_bounded(obj, kX, x, animate);
}

void lv_obj_scroll_to_y(lv_obj_t* obj, int32_t y, lv_anim_enable_t animate) {
    scroll_to_bounded(obj, kY, y, animate);
}

void lv_obj_scroll_to_view(lv_obj_t* obj, lv_anim_enable_t animate) {
    refuse_while_painting("scrolled");
    lv_obj_update_layout(obj);
    // Passed as a copy, because a jump moves the object's own coordinates while the area is still
    // in use.
    if (obj->parent) scroll_into_view(obj->parent, lv_area_t(obj->coords), animate);
}

void lv_obj_scroll_to_view_recursive(lv_obj_t* obj, lv_anim_enable_t animate) {
    refuse_while_painting("scrolled");
    lv_obj_update_layout(obj);
    // Followed by calculation from parent to parent, since animated scrolls have not moved the
    // object yet.
    lv_area_t area = obj->coords;
    for (lv_obj_t* parent = obj->parent; parent; parent = parent->parent) {
        area = scroll_into_view(parent, area, animate);
        // What this parent cuts off, no scrolling further out can bring into view.
        const lv_area_t shown = intersect(area, parent->coords);
        // An area wholly outside the parent is kept uncut, so that the outer parents still have a
        // place to scroll to.
        if (!is_empty(shown)) area = shown;
    }
}
