/// The box model, one axis at a time, as the layout pass, flex and scrolling share it.
#pragma once

#include "lib/graphics/tree/box_style.h"
#include "lib/graphics/tree/node.h"

namespace gfx {

/// Before and after, on one axis.
struct Sides {
    int32_t before, after;

    int32_t sum() const { return before + after; }
};

struct Limits {
    int32_t min, max;

    /// The minimum wins.
    int32_t apply(int32_t size) const { return std::max(min, std::min(size, max)); }
};

/// Padding and border.
Sides space(const lv_obj_t* obj, Axis axis);
Sides margin(const lv_obj_t* obj, Axis axis);
lv_area_t content_area(const lv_obj_t* obj);
/// In pixels.
Limits size_limits(const lv_obj_t* obj, Axis axis);
/// translation() where a style of the object may set it.
int32_t styled_translation(const lv_obj_t* obj, Axis axis);
/// In line, as a flex layout asks it of each item on both axes and hardly any style sets it.
[[gnu::always_inline]] inline int32_t translation(const lv_obj_t* obj, Axis axis) {
    const bool styled = axis == kX ? may_set_main<LV_STYLE_TRANSLATE_X>(obj)
                                   : may_set_main<LV_STYLE_TRANSLATE_Y>(obj);
    return styled ? styled_translation(obj, axis) : 0;
}
/// What the object shows, on both axes (LV_EVENT_GET_SELF_SIZE).
lv_point_t self_size(const lv_obj_t* obj);
int32_t self_size(const lv_obj_t* obj, Axis axis);

/// Does the object take its size from its content?
bool fits_content(const lv_obj_t* obj, Axis axis);
/// Does it count towards its parent's size and scrolling range?
bool is_content(const lv_obj_t* obj);
/// Does a layout place its children?
bool has_layout(const lv_obj_t* obj);
/// lv_obj_is_layout_positioned(), for a parent's children: the parent's layout is looked up once.
bool is_placed_by(const lv_obj_t* child, bool parent_has_layout);

/// Who is laid out again after a change of size in the layout pass, besides the children that
/// follow the object's size (Node::follows_parent).
enum class Again {
    /// The parent, as the object's own visit sizes it.
    Parent,
    /// The object itself, as its parent's layout sizes it: the parent knows already.
    Self,
};

/// These two keep the screen, the children and the parent up to date. Only within the layout pass,
/// whose visit of the parent is under way.
void resize(lv_obj_t* obj, lv_point_t size, Again again);
/// False if it stood there already.
bool move_to(lv_obj_t* obj, lv_point_t screen_position);
/// Shifts the coordinates of all children but the floating ones.
void shift_content(lv_obj_t* obj, int32_t dx, int32_t dy);

/// The room that a flex container's items need. These two only for a container whose layout is
/// flex, so they look it up no more.
int32_t flex_content_size(const lv_obj_t* container, Axis axis);
void apply_flex(lv_obj_t* container);
/// Whether a flex item that grows holds children: they are laid out once it has its share of its
/// container's room (grow_flex_items()), not first at a size that the share then changes. An item
/// without children costs less laid out again than the shares handed out twice.
inline bool waits_for_share(const lv_obj_t* item) {
    return !item->node->children.empty() && main_number<LV_STYLE_FLEX_GROW>(item) > 0;
}

/// Whether a container's flex layout has an item that waits_for_share().
bool flex_items_wait(const lv_obj_t* container);
void grow_flex_items(lv_obj_t* container);
/// Marks the object to be laid out again within its parent's visit, which is under way, with the
/// children that follow its size (Node::follows_parent).
void lay_out_again(lv_obj_t* obj);

}  // namespace gfx
