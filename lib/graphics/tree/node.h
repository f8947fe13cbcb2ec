/// The private half of an object.
#pragma once

#include <initializer_list>
#include <vector>

#include "lib/graphics/core/area.h"
#include "lib/graphics/extensions.h"
#include "lib/graphics/lvgl.h"
#include "lib/graphics/tree/event.h"

namespace gfx {

struct StyleEntry {
    const lv_style_t* style;
    lv_style_selector_t selector;
    bool local;  ///< The object owns it.
};

struct Node {
    explicit Node(lv_display_t* display) : display(display) {}

    lv_display_t* display;
    lv_group_t* group = nullptr;
    std::vector<lv_obj_t*> children;
    std::vector<StyleEntry> styles;  ///< In order of precedence.
    /// The properties that `styles` may give the main part in the present state: a style's set of
    /// them with its two halves laid over each other, so a bit may stand for either of two. Valid
    /// while `main_generation` is that of all styles.
    uint32_t main_present = 0;
    uint32_t main_generation = 0;
    Listeners listeners;
    lv_point_t scroll{};   ///< How far the content has moved left and up.
    int32_t overhang = 0;  ///< How far the object draws beyond its coordinates.
    lv_scroll_snap_t snap[2]{};
    lv_scrollbar_mode_t scrollbar_mode = LV_SCROLLBAR_MODE_AUTO;
    // Bits, since every object has a node and the heap hands out blocks in steps of 8 bytes.
    bool layout_dirty : 1 = false;
    bool descendant_dirty : 1 = false;
    bool scroll_dirty : 1 = false;  ///< The content may have shrunk away from the scroll position.
    bool constructing : 1 = true;
    bool deleting : 1 = false;
    /// Its size or place follows its parent's size, as its last layout found: a percentage of the
    /// parent's room or a place measured from the parent's middle or end. Only then does a new size
    /// of the parent lay it out again.
    bool follows_parent : 1 = false;
};

// Inline: each invalidation and each object painted starts with it.
[[gnu::always_inline]] inline lv_area_t drawn_area(const lv_obj_t* obj) {
    return grown(obj->coords, obj->node->overhang);
}

/// Visits by index, since the visitor may run handlers that add or delete children.
template <typename Visit>
void for_each_child(const lv_obj_t* obj, Visit visit) {
    const std::vector<lv_obj_t*>& children = obj->node->children;
    for (size_t i = 0; i < children.size(); ++i) visit(children[i]);
}

/// lv_obj_class_create_obj() on a given display.
lv_obj_t* create_object(const lv_obj_class_t* class_p, lv_obj_t* parent, lv_display_t* display);
lv_obj_t* create_and_init(const lv_obj_class_t& class_p, lv_obj_t* parent);

/// Refreshes what differs between the styles for `previous` and for the present state.
void refresh_state_styles(lv_obj_t* obj, lv_state_t previous);

/// While a theme styles `obj`, from a true begin_theming() to end_theming(), lv_obj_add_style() on
/// it gathers the styles, which end_theming() gives it at once (a theme's callback reads none of
/// them before). False while another object is being themed: its styles then come one by one.
bool begin_theming(lv_obj_t* obj);
void end_theming();

/// What LV_EVENT_STYLE_CHANGED points to when the change left the font and the spacing of the
/// object's text as they were, so that a measure of the text still holds: the change of a size, a
/// padding or a flex setting. Null for any other change, and for a new object's first refresh.
inline constexpr char kTextStylesKept = 0;

/// Refreshes all of a new object's styles once its constructors are done. The children that they
/// made are not told again: each has heard of every change of the object's styles since it was
/// made.
void refresh_made(lv_obj_t* obj);

}  // namespace gfx
