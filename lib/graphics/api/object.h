/// The object tree: classes, flags, states and focus groups.
#pragma once

#include <cstdint>

#include "lib/graphics/api/event.h"
#include "lib/graphics/api/geometry.h"
#include "lib/graphics/api/types.h"

namespace gfx {
struct Node;
}

/// A C enumeration, as in LVGL: in C++ an or of two flags is an integer, cast back to pass it on.
enum lv_obj_flag_t {
    LV_OBJ_FLAG_HIDDEN = 1 << 0,
    /// Set on every new object. Without it, the object does not scroll to bring a child into view.
    LV_OBJ_FLAG_SCROLLABLE = 1 << 4,
    LV_OBJ_FLAG_SCROLL_ON_FOCUS = 1 << 10,
    LV_OBJ_FLAG_IGNORE_LAYOUT = 1 << 17,
    /// Ignores the parent's layout and scrolling, and does not count as its content.
    LV_OBJ_FLAG_FLOATING = 1 << 18,
    LV_OBJ_FLAG_WIDGET_1 = 1 << 25,  ///< For a class to use as it likes.
    LV_OBJ_FLAG_USER_1 = 1 << 27,
};

/// Of two styles that both apply, the one for the numerically higher state wins.
using lv_state_t = uint16_t;
inline constexpr lv_state_t LV_STATE_DEFAULT = 0x0000;
inline constexpr lv_state_t LV_STATE_FOCUSED = 0x0002;
inline constexpr lv_state_t LV_STATE_EDITED = 0x0008;
inline constexpr lv_state_t LV_STATE_DISABLED = 0x0080;
inline constexpr lv_state_t LV_STATE_ANY = 0xFFFF;

using lv_part_t = uint32_t;
inline constexpr lv_part_t LV_PART_MAIN = 0x000000;
inline constexpr lv_part_t LV_PART_SCROLLBAR = 0x010000;
inline constexpr lv_part_t LV_PART_INDICATOR = 0x020000;
inline constexpr lv_part_t LV_PART_ANY = 0x0F0000;

/// The start of every instance. Read it freely; change it through the functions.
struct _lv_obj_t {
    LV_PRIVATE_FIELDS
    const lv_obj_class_t* class_p;
    lv_obj_t* parent;
    gfx::Node* node;
    void* user_data;
    lv_area_t coords;  ///< On the screen, as of the last layout pass.
    uint32_t flags;    ///< lv_obj_flag_t, or-ed.
    lv_state_t state;
    bool w_layout;  ///< The width comes from the parent's layout (flex grow).
    bool h_layout;
};

inline constexpr bool LV_OBJ_CLASS_THEME_INHERITABLE_FALSE = false;
inline constexpr bool LV_OBJ_CLASS_THEME_INHERITABLE_TRUE = true;

/// One of a class's handlers, for one event code (beyond LVGL: gfx::kEvents in
/// lib/graphics/extensions.h makes a class's table of them).
struct lv_obj_class_event_t {
    lv_event_code_t code;
    bool before_base;  ///< Runs before the bases' handlers of the code, not after them.
    void (*handler)(const lv_obj_class_t* class_p, lv_event_t* event);
};

/// Constructors run from the base class down and destructors from the object's own class up, each
/// with `obj->class_p` set to its own class. The children are gone when a destructor runs.
struct _lv_obj_class_t {
    const lv_obj_class_t* base_class = nullptr;
    void (*constructor_cb)(const lv_obj_class_t* class_p, lv_obj_t* obj) = nullptr;
    void (*destructor_cb)(const lv_obj_class_t* class_p, lv_obj_t* obj) = nullptr;
    /// A single handler of every code, which stands in place of the bases' handlers, so it calls
    /// lv_obj_event_base().
    void (*event_cb)(const lv_obj_class_t* class_p, lv_event_t* event) = nullptr;
    void* user_data = nullptr;
    const char* name = nullptr;
    int32_t width_def = 0;  ///< 0 takes the base class's, as do the next two.
    int32_t height_def = 0;
    uint32_t instance_size = 0;
    bool theme_inheritable = false;  ///< The theme styles it as its base class first.
    /// The handlers by event code, where `event_cb` is null: an event runs those of its code, each
    /// class's from the object's farthest base down (before_base ones first, from its own class
    /// up), and stops where one cancels it.
    const lv_obj_class_event_t* events = nullptr;
    uint32_t event_count = 0;
    uint64_t event_codes = 0;  ///< A bit for the code of each of `events`.
};

/// A plain object: transparent and 130 x 130 pixels until it is styled.
extern const lv_obj_class_t lv_obj_class;

/// Without a parent, the object is a screen of the default display.
lv_obj_t* lv_obj_create(lv_obj_t* parent);
/// Allocates a zeroed instance as the parent's last child; lv_obj_class_init_obj() must follow.
lv_obj_t* lv_obj_class_create_obj(const lv_obj_class_t* class_p, lv_obj_t* parent);
/// Applies the theme, runs the constructors, then tells the parent (and no one else).
void lv_obj_class_init_obj(lv_obj_t* obj);
/// Deletes the object with its children and its animations.
void lv_obj_delete(lv_obj_t* obj);
/// Deletes the children and scrolls back to the start.
void lv_obj_clean(lv_obj_t* obj);

const lv_obj_class_t* lv_obj_get_class(const lv_obj_t* obj);
/// Is `class_p` the object's own class?
bool lv_obj_check_type(const lv_obj_t* obj, const lv_obj_class_t* class_p);
/// Is it the object's own class or one of its bases?
bool lv_obj_has_class(const lv_obj_t* obj, const lv_obj_class_t* class_p);

lv_obj_t* lv_obj_get_parent(const lv_obj_t* obj);
lv_obj_t* lv_obj_get_screen(const lv_obj_t* obj);
lv_display_t* lv_obj_get_display(const lv_obj_t* obj);
uint32_t lv_obj_get_child_count(const lv_obj_t* obj);
/// 0 is the oldest child, drawn first; -1 the last. Null when there is no such child.
lv_obj_t* lv_obj_get_child(const lv_obj_t* obj, int32_t index);
/// -1 for a screen.
int32_t lv_obj_get_index(const lv_obj_t* obj);
void lv_obj_move_to_index(lv_obj_t* obj, int32_t index);
void lv_obj_move_foreground(lv_obj_t* obj);
void lv_obj_move_background(lv_obj_t* obj);

void lv_obj_add_flag(lv_obj_t* obj, lv_obj_flag_t flags);
void lv_obj_remove_flag(lv_obj_t* obj, lv_obj_flag_t flags);
void lv_obj_set_flag(lv_obj_t* obj, lv_obj_flag_t flags, bool set);
/// Are all of `flags` set?
bool lv_obj_has_flag(const lv_obj_t* obj, lv_obj_flag_t flags);
bool lv_obj_has_flag_any(const lv_obj_t* obj, lv_obj_flag_t flags);

/// States are not passed on to children, but the text styles that they select are.
void lv_obj_add_state(lv_obj_t* obj, lv_state_t states);
void lv_obj_remove_state(lv_obj_t* obj, lv_state_t states);
void lv_obj_set_state(lv_obj_t* obj, lv_state_t states, bool set);
lv_state_t lv_obj_get_state(const lv_obj_t* obj);
/// Is any of `states` set?
bool lv_obj_has_state(const lv_obj_t* obj, lv_state_t states);

void lv_obj_set_user_data(lv_obj_t* obj, void* user_data);
void* lv_obj_get_user_data(lv_obj_t* obj);

/// Has the object drawn again at the next refresh.
void lv_obj_invalidate(const lv_obj_t* obj);
/// Has the part of `area`, in the display's coordinates, that the object draws drawn again.
void lv_obj_invalidate_area(const lv_obj_t* obj, const lv_area_t* area);

// ---- Focus groups ----
// The focused member has LV_STATE_FOCUSED. A member that is deleted leaves its group, and the
// focus goes to the member before it.

/// The new group wraps around.
lv_group_t* lv_group_create();
void lv_group_delete(lv_group_t* group);
void lv_group_set_wrap(lv_group_t* group, bool wrap);
/// The first member gets the focus.
void lv_group_add_obj(lv_group_t* group, lv_obj_t* obj);
void lv_group_remove_obj(lv_obj_t* obj);
/// Sends LV_EVENT_DEFOCUSED to the member that loses the focus and LV_EVENT_FOCUSED to `obj`; only
/// the latter when `obj` had the focus already.
void lv_group_focus_obj(lv_obj_t* obj);
/// These two skip hidden and disabled members.
void lv_group_focus_next(lv_group_t* group);
void lv_group_focus_prev(lv_group_t* group);
lv_obj_t* lv_group_get_focused(const lv_group_t* group);
uint32_t lv_group_get_obj_count(lv_group_t* group);
lv_obj_t* lv_group_get_obj_by_index(lv_group_t* group, uint32_t index);
lv_group_t* lv_obj_get_group(const lv_obj_t* obj);
