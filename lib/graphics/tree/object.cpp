/*
 * Makes, links, changes and deletes the objects of the tree and tells the display what to repaint.
 * Creation runs in two steps: create_object() allocates the object and links it among its
 * siblings, then lv_obj_class_init_obj() applies the theme, runs the constructors and tells the
 * parent. Deletion first marks a whole subtree, then takes it apart object by object. Changes of
 * flags, order and children funnel into lv_obj_invalidate() and lv_obj_mark_layout_as_dirty(), so
 * new places are left to a later layout pass. The `deleting` and `constructing` bits in the node
 * tell the other calls which phase an object is in.
 */
#include <algorithm>
#include <new>
#include <utility>

#include "lib/graphics/core/painting.h"
#include "lib/graphics/extensions.h"
#include "lib/graphics/tree/box_style.h"
#include "lib/graphics/tree/display.h"
#include "lib/graphics/tree/event.h"
#include "lib/graphics/tree/layout.h"
#include "lib/graphics/tree/node.h"
#include "lib/graphics/tree/scroll.h"

using namespace gfx;

namespace {

constexpr int32_t kDefaultSize = 130;
/// The room that a list of children starts with: 24 bytes of the heap, where one child's takes 16.
constexpr size_t kFirstChildren = 4;
// A change of one of these can alter the room that the object takes among its siblings, so
// change_flags() has the parent laid out again too.
constexpr uint32_t kLayoutFlags =
    LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_FLOATING;

// With a transparent background and no border width it returns before the descriptor is filled,
// which spares plain containers the style lookups.
void draw_background(lv_obj_t* obj, lv_layer_t* layer) {
    if (lv_obj_get_style_bg_opa(obj, LV_PART_MAIN) == LV_OPA_TRANSP &&
        lv_obj_get_style_border_width(obj, LV_PART_MAIN) <= 0) {
        return;
    }
    lv_draw_rect_dsc_t rect;
    lv_draw_rect_dsc_init(&rect);
    lv_obj_init_draw_rect_dsc(obj, LV_PART_MAIN, &rect);
    lv_draw_rect(layer, &rect, &obj->coords);
}

// Each code listed here has its own specialization of on() below.
struct ObjectEvents {
    using Codes =
        EventCodes<LV_EVENT_DRAW_MAIN, LV_EVENT_DRAW_POST, LV_EVENT_FOCUSED, LV_EVENT_DEFOCUSED>;
    template <lv_event_code_t Code>
    static void on(const lv_obj_class_t*, lv_event_t* event);
};

template <>
void ObjectEvents::on<LV_EVENT_DRAW_MAIN>(const lv_obj_class_t*, lv_event_t* event) {
    draw_background(lv_event_get_current_target_obj(event), lv_event_get_layer(event));
}

template <>
void ObjectEvents::on<LV_EVENT_DRAW_POST>(const lv_obj_class_t*, lv_event_t* event) {
    draw_scrollbars(lv_event_get_current_target_obj(event), lv_event_get_layer(event));
}

template <>
void ObjectEvents::on<LV_EVENT_FOCUSED>(const lv_obj_class_t*, lv_event_t* event) {
    lv_obj_t* obj = lv_event_get_current_target_obj(event);
    lv_obj_add_state(obj, LV_STATE_FOCUSED);
    if (lv_obj_has_flag(obj, LV_OBJ_FLAG_SCROLL_ON_FOCUS)) {
        lv_obj_scroll_to_view_recursive(obj, LV_ANIM_ON);
    }
}

template <>
void ObjectEvents::on<LV_EVENT_DEFOCUSED>(const lv_obj_class_t*, lv_event_t* event) {
    lv_obj_remove_state(lv_event_get_current_target_obj(event), LV_STATE_FOCUSED | LV_STATE_EDITED);
}

/// Where the parent's content starts, the place of a new child until the layout places it: the
/// corner of content_area(), without asking for the far sides.
lv_point_t content_start(const lv_obj_t* parent) {
    // The border adds to a side only where the border's side flags name it. With coords starting
    // at (100, 50), both paddings 10 and a border of 2 on the left side alone, the result is (112,
    // 60).
    const int32_t border = main_number<LV_STYLE_BORDER_WIDTH>(parent);
    const int32_t sides = border > 0 ? main_number<LV_STYLE_BORDER_SIDE>(parent) : 0;
    return {parent->coords.x1 + main_number<LV_STYLE_PAD_LEFT>(parent) +
                (sides & LV_BORDER_SIDE_LEFT ? border : 0),
            parent->coords.y1 + main_number<LV_STYLE_PAD_TOP>(parent) +
                (sides & LV_BORDER_SIDE_TOP ? border : 0)};
}

}  // namespace

void gfx::draw_main(lv_obj_t* obj, lv_layer_t* layer) {
    // The direct call below skips the event machinery, so it has to do the same as
    // on<LV_EVENT_DRAW_MAIN>(). draw_post() pairs with on<LV_EVENT_DRAW_POST>() in the same way.
    if (!runs_base_handler_alone(obj, LV_EVENT_DRAW_MAIN)) {
        send_event<LV_EVENT_DRAW_MAIN>(obj, layer);
        return;
    }
    draw_background(obj, layer);
}

void gfx::draw_post(lv_obj_t* obj, lv_layer_t* layer) {
    if (!runs_base_handler_alone(obj, LV_EVENT_DRAW_POST)) {
        send_event<LV_EVENT_DRAW_POST>(obj, layer);
        return;
    }
    draw_scrollbars(obj, layer);
}

namespace {

// Recurses to the root class first, so a constructor can rely on what its bases have set up. `own`
// stays the class being made at every level, while class_p names the level whose constructor runs
// and ends as `own`.
void construct(const lv_obj_class_t* own, const lv_obj_class_t* level, lv_obj_t* obj) {
    if (level->base_class) construct(own, level->base_class, obj);
    obj->class_p = level;
    if (level->constructor_cb) level->constructor_cb(own, obj);
}

// The live list that holds the object: its parent's children or, for a screen, the display's
// screens. The reference lets callers insert and erase in place.
std::vector<lv_obj_t*>& siblings(const lv_obj_t* obj) {
    return obj->parent ? obj->parent->node->children : obj->node->display->screens;
}

/// Marked first and all together, so that no focus moves to an object that is about to go.
void mark_deleting(lv_obj_t* obj) {
    obj->node->deleting = true;
    for_each_child(obj, [](lv_obj_t* child) { mark_deleting(child); });
}

void destroy(lv_obj_t* obj);

// Each destroy() erases its object from this very list, which is what ends the loop. The front is
// read anew every time, so no index or iterator has to survive the handlers that run in between.
void destroy_children(lv_obj_t* obj) {
    const std::vector<lv_obj_t*>& children = obj->node->children;
    while (!children.empty()) destroy(children.front());
}

// The order matters: handlers of LV_EVENT_DELETE still find the object whole, with its children,
// class and styles. Children go before the destructors of their parent, and the memory goes last.
void destroy(lv_obj_t* obj) {
    // Set again for a child that a delete handler added after mark_deleting() had passed.
    obj->node->deleting = true;
    gfx::send_event<LV_EVENT_DELETE>(obj, nullptr);
    obj->node->listeners.remove(nullptr, std::nullopt);
    destroy_children(obj);
    lv_group_remove_obj(obj);
    // Runs from the most derived class down to the root, the reverse of construct(). class_p
    // follows, so a destructor sees the object as its own level and not as a class already torn
    // down.
    for (const lv_obj_class_t* level = obj->class_p; level; level = level->base_class) {
        obj->class_p = level;
        if (level->destructor_cb) level->destructor_cb(level, obj);
    }
    lv_anim_delete(obj, nullptr);
    lv_obj_remove_style_all(obj);
    std::erase(siblings(obj), obj);
    Listeners::cancel_events_of(obj);
    // The node was built by placement new inside the object's block: its destructor is called by
    // hand, and the one lv_free() releases both.
    obj->node->~Node();
    lv_free(obj);
}

void report_deleted_child(lv_obj_t* parent) {
    // A screen has no parent to tell, and a parent that is being deleted itself needs neither a
    // layout nor events.
    if (!parent || parent->node->deleting) return;
    parent->node->scroll_dirty = true;
    lv_obj_mark_layout_as_dirty(parent);
    // A result other than LV_RESULT_OK means that a handler may have deleted the parent, so it
    // must not be touched again.
    if (gfx::send_event<LV_EVENT_CHILD_CHANGED>(parent, nullptr) != LV_RESULT_OK) return;
    gfx::send_event<LV_EVENT_CHILD_DELETED>(parent, nullptr);
}

void change_flags(lv_obj_t* obj, uint32_t flags) {
    const uint32_t changed = obj->flags ^ flags;
    // Invalidated under the old flags, since an object that is about to be hidden can still mark
    // its area now. The second call below, under the new flags, serves the opposite case of an
    // object that becomes visible.
    if (changed & (kLayoutFlags | LV_OBJ_FLAG_SCROLLABLE)) lv_obj_invalidate(obj);
    obj->flags = flags;
    // A change of LV_OBJ_FLAG_SCROLLABLE alone ends here with a repaint. Setting a flag that is
    // already set gives `changed` as 0 and does nothing.
    if (!(changed & kLayoutFlags)) return;
    lv_obj_invalidate(obj);
    lv_obj_mark_layout_as_dirty(obj);
    if (obj->parent) lv_obj_mark_layout_as_dirty(obj->parent);
}

void change_state(lv_obj_t* obj, lv_state_t state) {
    // std::exchange() stores the new state before refresh_state_styles() runs and hands it the old
    // one, so the function can compare the two.
    if (state != obj->state) refresh_state_styles(obj, std::exchange(obj->state, state));
}

}  // namespace

constinit const lv_obj_class_t lv_obj_class = with_events<ObjectEvents>({
    .name = "obj",
    .width_def = kDefaultSize,
    .height_def = kDefaultSize,
    .instance_size = sizeof(lv_obj_t),
});

lv_obj_t* gfx::create_object(const lv_obj_class_t* class_p, lv_obj_t* parent,
                             lv_display_t* display) {
    uint32_t generation = 0;
    // Counts the ancestors: 0 for a screen, 1 for its child. The limit bounds recursions over the
    // tree such as mark_deleting().
    for (const lv_obj_t* above = parent; above; above = above->parent) ++generation;
    LV_ASSERT_MSG(generation < kGfxMaxTreeDepth, "object tree too deep");
    uint32_t levels = 0;
    for (const lv_obj_class_t* level = class_p; level; level = level->base_class) ++levels;
    LV_ASSERT_MSG(levels <= kGfxMaxClassDepth, "class has too many bases");
    // A class with an instance size of 0 takes that of its nearest base that has one. The chain
    // must hold such a class, as lv_obj_class does, or the loop runs off its end.
    const lv_obj_class_t* sized = class_p;
    while (sized->instance_size == 0) sized = sized->base_class;
    // Rounded up so that the node behind the object is aligned: with an alignment of 8, a size of
    // 61 becomes (61 + 7) & ~7 = 64.
    const size_t size = (sized->instance_size + alignof(Node) - 1) & ~(alignof(Node) - 1);

    // One block holds the object and then its node. Fields not set below start as zero.
    auto* block = static_cast<uint8_t*>(lv_malloc_zeroed(size + sizeof(Node)));
    auto* obj = reinterpret_cast<lv_obj_t*>(block);
    obj->class_p = class_p;
    obj->parent = parent;
    obj->node = new (block + size) Node(display);
    obj->flags = LV_OBJ_FLAG_SCROLLABLE;
    if (parent) {
        const lv_point_t content = content_start(parent);
        // Starts without a size at the parent's content corner, moved by how far that content is
        // scrolled: a corner at y 60 with a scroll of 25 gives y 35.
        obj->coords =
            area_at(content.x - parent->node->scroll.x, content.y - parent->node->scroll.y, 0, 0);
    } else {
        obj->coords = display->area;
    }
    std::vector<lv_obj_t*>& list = siblings(obj);
    // Most parents get a few children, one after the other: growing by doubling from one would
    // move the list to a new block with the second and the third.
    if (list.capacity() == 0) list.reserve(kFirstChildren);
    list.push_back(obj);
    return obj;
}

lv_obj_t* lv_obj_class_create_obj(const lv_obj_class_t* class_p, lv_obj_t* parent) {
    refuse_while_painting("made");
    lv_display_t* display = parent ? parent->node->display : lv_display_get_default();
    LV_ASSERT_NULL(display);
    return create_object(class_p, parent, display);
}

void lv_obj_class_init_obj(lv_obj_t* obj) {
    lv_obj_mark_layout_as_dirty(obj);
    // The theme's styles come before the constructors, while `constructing` is still set.
    // refresh_made() then refreshes all styles together once that bit is cleared.
    lv_theme_apply(obj);
    construct(obj->class_p, obj->class_p, obj);
    obj->node->constructing = false;
    refresh_made(obj);

    // A handler may delete the parent and the new object with it, so the second event, which reads
    // obj->parent, is sent only after LV_RESULT_OK.
    if (gfx::send_event<LV_EVENT_CHILD_CHANGED>(obj->parent, obj) != LV_RESULT_OK) return;
    gfx::send_event<LV_EVENT_CHILD_CREATED>(obj->parent, obj);
}

lv_obj_t* gfx::create_and_init(const lv_obj_class_t& class_p, lv_obj_t* parent) {
    lv_obj_t* obj = lv_obj_class_create_obj(&class_p, parent);
    lv_obj_class_init_obj(obj);
    return obj;
}

lv_obj_t* lv_obj_create(lv_obj_t* parent) {
    return create_and_init(lv_obj_class, parent);
}

void lv_obj_delete(lv_obj_t* obj) {
    refuse_while_painting("deleted");
    LV_ASSERT_NULL(obj);
    if (obj->node->deleting) {
        // A destructor may free a sibling that was doomed with it; it goes in its turn.
        return;
    }
    // Read now, because the object's memory is gone by the time the parent is told. The
    // invalidation also has to come first, while the object still has its place and its ancestors.
    lv_obj_t* parent = obj->parent;
    lv_obj_invalidate(obj);
    mark_deleting(obj);
    destroy(obj);
    report_deleted_child(parent);
}

void lv_obj_clean(lv_obj_t* obj) {
    refuse_while_painting("emptied");
    if (obj->node->children.empty() || obj->node->deleting) return;
    lv_obj_invalidate(obj);
    // Marks the children but not the object, which lives on and still gets its layout and events
    // from report_deleted_child(), once for all children together.
    for_each_child(obj, [](lv_obj_t* child) { mark_deleting(child); });
    destroy_children(obj);
    stop_scrolling(obj);
    obj->node->scroll = {};
    report_deleted_child(obj);
}

const lv_obj_class_t* lv_obj_get_class(const lv_obj_t* obj) {
    return obj->class_p;
}

// True for exactly this class; lv_obj_has_class() accepts a base class as well.
bool lv_obj_check_type(const lv_obj_t* obj, const lv_obj_class_t* class_p) {
    return obj && obj->class_p == class_p;
}

bool lv_obj_has_class(const lv_obj_t* obj, const lv_obj_class_t* class_p) {
    const lv_obj_class_t* level = obj->class_p;
    while (level && level != class_p) level = level->base_class;
    return level != nullptr;
}

lv_obj_t* lv_obj_get_parent(const lv_obj_t* obj) {
    return obj ? obj->parent : nullptr;
}

lv_obj_t* lv_obj_get_screen(const lv_obj_t* obj) {
    while (obj->parent) obj = obj->parent;
    return const_cast<lv_obj_t*>(obj);
}

lv_display_t* lv_obj_get_display(const lv_obj_t* obj) {
    return obj->node->display;
}

uint32_t lv_obj_get_child_count(const lv_obj_t* obj) {
    return obj->node->children.size();
}

lv_obj_t* lv_obj_get_child(const lv_obj_t* obj, int32_t index) {
    const auto count = int32_t(lv_obj_get_child_count(obj));
    // Negative indices count from the end: with 3 children, -1 becomes 2, the last, while -4
    // becomes -1 and gives null.
    if (index < 0) index += count;
    return index >= 0 && index < count ? obj->node->children[index] : nullptr;
}

int32_t lv_obj_get_index(const lv_obj_t* obj) {
    if (!obj->parent) return -1;
    return int32_t(std::ranges::find(siblings(obj), obj) - siblings(obj).begin());
}

void lv_obj_move_to_index(lv_obj_t* obj, int32_t index) {
    if (!obj->parent) return;
    std::vector<lv_obj_t*>& all = siblings(obj);
    if (index < 0) index += int32_t(all.size());
    // An index outside the list or the object's present place changes nothing and sends no event.
    if (index < 0 || size_t(index) >= all.size() || all[index] == obj) return;
    // The index means the place in the finished list: moving A to 2 in A B C D leaves B C D, then
    // gives B C A D. The last index remains valid after the erase, as it then equals the shorter
    // list's end.
    std::erase(all, obj);
    all.insert(all.begin() + index, obj);
    lv_obj_invalidate(obj);
    lv_obj_mark_layout_as_dirty(obj->parent);
    gfx::send_event<LV_EVENT_CHILD_CHANGED>(obj->parent, obj);
}

void lv_obj_move_foreground(lv_obj_t* obj) {
    lv_obj_move_to_index(obj, -1);
}

void lv_obj_move_background(lv_obj_t* obj) {
    lv_obj_move_to_index(obj, 0);
}

void lv_obj_add_flag(lv_obj_t* obj, lv_obj_flag_t flags) {
    change_flags(obj, obj->flags | flags);
}

void lv_obj_remove_flag(lv_obj_t* obj, lv_obj_flag_t flags) {
    change_flags(obj, obj->flags & ~flags);
}

void lv_obj_set_flag(lv_obj_t* obj, lv_obj_flag_t flags, bool set) {
    change_flags(obj, set ? obj->flags | flags : obj->flags & ~flags);
}

// Needs all the given flags, whereas lv_obj_has_flag_any() is content with one. lv_obj_has_state()
// also asks for just one of its states.
bool lv_obj_has_flag(const lv_obj_t* obj, lv_obj_flag_t flags) {
    return (obj->flags & flags) == flags;
}

bool lv_obj_has_flag_any(const lv_obj_t* obj, lv_obj_flag_t flags) {
    return (obj->flags & flags) != 0;
}

void lv_obj_add_state(lv_obj_t* obj, lv_state_t states) {
    change_state(obj, obj->state | states);
}

void lv_obj_remove_state(lv_obj_t* obj, lv_state_t states) {
    change_state(obj, obj->state & ~states);
}

void lv_obj_set_state(lv_obj_t* obj, lv_state_t states, bool set) {
    change_state(obj, set ? obj->state | states : obj->state & ~states);
}

lv_state_t lv_obj_get_state(const lv_obj_t* obj) {
    return obj->state;
}

bool lv_obj_has_state(const lv_obj_t* obj, lv_state_t states) {
    return (obj->state & states) != 0;
}

void lv_obj_set_user_data(lv_obj_t* obj, void* user_data) {
    obj->user_data = user_data;
}

void* lv_obj_get_user_data(lv_obj_t* obj) {
    return obj->user_data;
}

namespace {

/// Out of line, so that an invalidation that the display already covers needs no stack frame.
[[gnu::noinline]] void invalidate_shown(const lv_obj_t* obj) {
    lv_area_t area = drawn_area(obj);
    // An object that is being made has no size until the layout pass gives it one.
    if (is_empty(area) || lv_obj_has_flag(obj, LV_OBJ_FLAG_HIDDEN)) return;
    for (const lv_obj_t* above = obj->parent; above; above = above->parent) {
        area = intersect(area, above->coords);
        if (is_empty(area) || lv_obj_has_flag(above, LV_OBJ_FLAG_HIDDEN)) return;
    }
    obj->node->display->invalidate(area);
}

}  // namespace

void lv_obj_invalidate(const lv_obj_t* obj) {
    refuse_while_painting("invalidated");
    lv_display_t* display = obj->node->display;
    // A new screen sets hundreds of properties before its first frame, and the first size that its
    // outermost object takes makes all of it dirty: what lies within needs no walk to be clipped.
    if (display->redraws(drawn_area(obj))) return display->request_refresh();
    invalidate_shown(obj);
}

// Seldom called. It shares no helper with lv_obj_invalidate(), which every change of a property
// calls: a second caller of them has the compiler call them in place of inlining them there.
void lv_obj_invalidate_area(const lv_obj_t* obj, const lv_area_t* area) {
    refuse_while_painting("invalidated");
    // Areas include their last pixel, so x1 equal to x2 is one pixel wide and only x1 > x2 is
    // empty.
    const auto clipped = [](const lv_area_t& a, const lv_area_t& b) {
        return lv_area_t{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2),
                         std::min(a.y2, b.y2)};
    };
    lv_area_t part = clipped(*area, drawn_area(obj));
    // Starts at the object itself so that its own hidden flag counts, but clips from the parent
    // upwards: the object's part is already cut to drawn_area(), whose overhang its coordinates
    // would take away.
    for (const lv_obj_t* level = obj; level; level = level->parent) {
        if (part.x1 > part.x2 || part.y1 > part.y2 || lv_obj_has_flag(level, LV_OBJ_FLAG_HIDDEN))
            return;
        if (level != obj) part = clipped(part, level->coords);
    }
    obj->node->display->invalidate(part);
}
