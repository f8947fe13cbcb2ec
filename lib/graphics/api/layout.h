/// Sizes, positions, the flex layout and scrolling.
///
/// The setters only store styles. Coordinates follow at the next refresh, or at
/// lv_obj_update_layout(); until then the getters give the old ones.
#pragma once

#include <cstdint>

#include "lib/graphics/api/anim.h"
#include "lib/graphics/api/geometry.h"
#include "lib/graphics/api/types.h"

/// Pixels, lv_pct() of the parent's content area less the object's margins, or LV_SIZE_CONTENT.
/// A percentage of a parent that fits its content counts as nothing.
void lv_obj_set_width(lv_obj_t* obj, int32_t width);
void lv_obj_set_height(lv_obj_t* obj, int32_t height);
void lv_obj_set_size(lv_obj_t* obj, int32_t width, int32_t height);
/// Sets the size that leaves so many pixels inside the padding and border.
void lv_obj_set_content_width(lv_obj_t* obj, int32_t width);
void lv_obj_set_content_height(lv_obj_t* obj, int32_t height);

/// An offset from the place that the alignment gives in the parent's content area.
void lv_obj_set_x(lv_obj_t* obj, int32_t x);
void lv_obj_set_y(lv_obj_t* obj, int32_t y);
void lv_obj_set_pos(lv_obj_t* obj, int32_t x, int32_t y);
void lv_obj_set_align(lv_obj_t* obj, lv_align_t align);
void lv_obj_align(lv_obj_t* obj, lv_align_t align, int32_t x, int32_t y);
void lv_obj_center(lv_obj_t* obj);
/// Places `obj` in or beside `base` as that lies now; it does not follow later moves.
void lv_obj_align_to(lv_obj_t* obj, const lv_obj_t* base, lv_align_t align, int32_t x, int32_t y);

/// Brings the coordinates on the object's screen up to date. Does nothing during a layout pass.
void lv_obj_update_layout(const lv_obj_t* obj);
void lv_obj_mark_layout_as_dirty(lv_obj_t* obj);
/// Does the parent's layout place this object?
bool lv_obj_is_layout_positioned(const lv_obj_t* obj);

void lv_obj_get_coords(const lv_obj_t* obj, lv_area_t* coords);
void lv_obj_get_content_coords(const lv_obj_t* obj, lv_area_t* coords);
/// From the parent's content area, as if the parent were not scrolled.
int32_t lv_obj_get_x(const lv_obj_t* obj);
int32_t lv_obj_get_y(const lv_obj_t* obj);
int32_t lv_obj_get_width(const lv_obj_t* obj);
int32_t lv_obj_get_height(const lv_obj_t* obj);
int32_t lv_obj_get_content_width(const lv_obj_t* obj);
int32_t lv_obj_get_content_height(const lv_obj_t* obj);
/// The size of what the object itself shows, such as a label's whole text. Needs no layout pass.
int32_t lv_obj_get_self_width(const lv_obj_t* obj);
int32_t lv_obj_get_self_height(const lv_obj_t* obj);
/// To be called when that size has changed. True when the object's size depends on it.
bool lv_obj_refresh_self_size(lv_obj_t* obj);

// ---- Flex: the children in one row or column, the track ----

enum lv_layout_t : uint8_t { LV_LAYOUT_NONE, LV_LAYOUT_FLEX };

enum lv_flex_flow_t {
    LV_FLEX_FLOW_ROW = 0,
    LV_FLEX_FLOW_COLUMN = 1,
    LV_FLEX_FLOW_ROW_REVERSE = 8,
    LV_FLEX_FLOW_COLUMN_REVERSE = 9,
};

enum lv_flex_align_t {
    LV_FLEX_ALIGN_START,
    LV_FLEX_ALIGN_END,
    LV_FLEX_ALIGN_CENTER,
    LV_FLEX_ALIGN_SPACE_EVENLY,
    LV_FLEX_ALIGN_SPACE_AROUND,
    LV_FLEX_ALIGN_SPACE_BETWEEN,
};

void lv_obj_set_layout(lv_obj_t* obj, uint32_t layout);
/// This and the next also turn the flex layout on.
void lv_obj_set_flex_flow(lv_obj_t* obj, lv_flex_flow_t flow);
/// `main` places the items along the track, `cross` each item across the track (which is as thick
/// as its thickest item), and `track` the track across the container.
void lv_obj_set_flex_align(lv_obj_t* obj, lv_flex_align_t main, lv_flex_align_t cross,
                           lv_flex_align_t track);
/// The object's share of the room that the other items leave.
void lv_obj_set_flex_grow(lv_obj_t* obj, uint8_t grow);

// ---- Scrolling ----

enum lv_scrollbar_mode_t : uint8_t {
    LV_SCROLLBAR_MODE_OFF = 0,
    LV_SCROLLBAR_MODE_ON = 1,
    LV_SCROLLBAR_MODE_AUTO = 3,  ///< The default: while there is something to scroll to.
};

enum lv_scroll_snap_t : uint8_t {
    LV_SCROLL_SNAP_NONE,
    LV_SCROLL_SNAP_START,
    LV_SCROLL_SNAP_END,
    LV_SCROLL_SNAP_CENTER,
};

/// A scrollbar shows only if LV_PART_SCROLLBAR has a width and a background.
void lv_obj_set_scrollbar_mode(lv_obj_t* obj, lv_scrollbar_mode_t mode);
lv_scrollbar_mode_t lv_obj_get_scrollbar_mode(const lv_obj_t* obj);
/// Where a child that is scrolled into view comes to rest, even if that leaves an edge bare.
void lv_obj_set_scroll_snap_x(lv_obj_t* obj, lv_scroll_snap_t snap);
void lv_obj_set_scroll_snap_y(lv_obj_t* obj, lv_scroll_snap_t snap);
lv_scroll_snap_t lv_obj_get_scroll_snap_x(const lv_obj_t* obj);
lv_scroll_snap_t lv_obj_get_scroll_snap_y(const lv_obj_t* obj);

int32_t lv_obj_get_scroll_x(const lv_obj_t* obj);
int32_t lv_obj_get_scroll_y(const lv_obj_t* obj);
/// How much content lies beyond that edge; negative when the content stops short of it.
int32_t lv_obj_get_scroll_top(const lv_obj_t* obj);
int32_t lv_obj_get_scroll_bottom(const lv_obj_t* obj);
int32_t lv_obj_get_scroll_left(const lv_obj_t* obj);
int32_t lv_obj_get_scroll_right(const lv_obj_t* obj);

/// Moves the content: a negative `dy` shows what lies further down.
void lv_obj_scroll_by(lv_obj_t* obj, int32_t dx, int32_t dy, lv_anim_enable_t animate);
/// The same, but not past the content's ends; and so for the next two.
void lv_obj_scroll_by_bounded(lv_obj_t* obj, int32_t dx, int32_t dy, lv_anim_enable_t animate);
void lv_obj_scroll_to_x(lv_obj_t* obj, int32_t x, lv_anim_enable_t animate);
void lv_obj_scroll_to_y(lv_obj_t* obj, int32_t y, lv_anim_enable_t animate);
/// Scrolls the parent, or every ancestor, as far as it takes to show the object.
void lv_obj_scroll_to_view(lv_obj_t* obj, lv_anim_enable_t animate);
void lv_obj_scroll_to_view_recursive(lv_obj_t* obj, lv_anim_enable_t animate);
