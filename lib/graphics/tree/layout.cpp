// The layout pass. Sizes flow both ways (a percentage down, a content size up), so the pass visits
// the dirty objects, children first, again and again until no change makes another one dirty. A
// change of size within a visit marks only the objects that it moves (Node::follows_parent) and
// the parent, whose visit is under way, so that they settle in the same visit.

#include "lib/graphics/tree/layout.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "lib/graphics/core/painting.h"
#include "lib/graphics/extensions.h"
#include "lib/graphics/tree/box_style.h"
#include "lib/graphics/tree/display.h"
#include "lib/graphics/tree/scroll.h"

using namespace gfx;

namespace {

/// Far more than any tree needs; only handlers that undo each other's changes get there.
constexpr int kMaxRounds = 64;

constinit bool in_layout_pass = false;
/// Whether the object that is being laid out took a percentage or an alignment off the start
/// (Node::follows_parent). A percentage counts even where its parent's size does not, so that the
/// answer holds as the parent's sizing changes; any change of what places the object marks it.
constinit bool uses_parent_size = false;

template <lv_style_prop_t x, lv_style_prop_t y>
int32_t style(const lv_obj_t* obj, Axis axis) {
    return axis == kX ? main_number<x>(obj) : main_number<y>(obj);
}

// Spelt out: the compiler calls std::clamp() of 64 bits where it is not inlined.
[[gnu::always_inline]] inline int32_t bounded(int64_t pixels) {
    return pixels < -kMaxExtent ? -kMaxExtent : pixels > kMaxExtent ? kMaxExtent : int32_t(pixels);
}

int32_t percent_of(int32_t coord, int32_t whole) {
    const int32_t percent = LV_COORD_GET_PCT(coord);
    // In 32 bits where the product fits them, as the core has no 64-bit division.
    if (percent >= -1000 && percent <= 1000 && whole >= -kMaxExtent && whole <= kMaxExtent) {
        return bounded(percent * whole / 100);
    }
    return bounded(int64_t(percent) * whole / 100);
}

int32_t room_in(const lv_obj_t* parent, Axis axis) {
    return extent(parent->coords, axis) - space(parent, axis).sum();
}

[[gnu::noinline]] std::optional<int32_t> percent_of_parent(int32_t coord, const lv_obj_t* obj,
                                                           Axis axis) {
    uses_parent_size = true;
    if (!obj->parent || fits_content(obj->parent, axis)) return std::nullopt;
    return percent_of(coord, room_in(obj->parent, axis));
}

/// Nothing for a percentage of a parent whose size in turn depends on its children. In line, as
/// most sizes, limits and offsets are plain pixels or none at all.
[[gnu::always_inline]] inline std::optional<int32_t> to_pixels(int32_t coord, const lv_obj_t* obj,
                                                               Axis axis) {
    if (!LV_COORD_IS_PCT(coord)) return bounded(coord);
    return percent_of_parent(coord, obj, axis);
}

int32_t offset(const lv_obj_t* obj, Axis axis) {
    return to_pixels(style<LV_STYLE_X, LV_STYLE_Y>(obj, axis), obj, axis).value_or(0);
}

Anchor anchor_of(const lv_obj_t* obj, Axis axis) {
    return anchor(lv_align_t(main_number<LV_STYLE_ALIGN>(obj)), axis);
}

/// What sizes an object on an axis where it fits its content: what it shows
/// (LV_EVENT_GET_SELF_SIZE), asked at most once for both axes, as a label measures its text for
/// each question, and its layout, which its own layout looks up once.
class Content {
public:
    Content(const lv_obj_t* obj, uint32_t layout) : obj_(obj), layout_(layout) {}

    int32_t shown(Axis axis) {
        if (!asked_) {
            size_ = self_size(obj_);
            asked_ = true;
        }
        return gfx::along(size_, axis);
    }

    uint32_t layout() const { return layout_; }

private:
    const lv_obj_t* obj_;
    uint32_t layout_;
    lv_point_t size_;  // Once asked.
    bool asked_ = false;
};

int32_t content_size(const lv_obj_t* obj, Axis axis, Content& content) {
    int32_t size = content.shown(axis);
    if (content.layout() == LV_LAYOUT_FLEX) size = std::max(size, flex_content_size(obj, axis));
    const bool lays_out = content.layout() != LV_LAYOUT_NONE;
    for (const lv_obj_t* child : obj->node->children) {
        if (!is_content(child) || is_placed_by(child, lays_out)) continue;
        const int32_t reach = extent(child->coords, axis) + margin(child, axis).after;
        if (anchor_of(child, axis) == Anchor::Start) {
            size = std::max(size, offset(child, axis) + translation(child, axis) + reach);
        } else if (offset(child, axis) == 0) {
            // With an offset from the middle or the end, no size could be said to fit it.
            size = std::max(size, reach);
        }
    }
    return size + space(obj, axis).sum();
}

int32_t styled_size(const lv_obj_t* obj, Axis axis) {
    return axis == kX ? main_size<LV_STYLE_WIDTH>(obj) : main_size<LV_STYLE_HEIGHT>(obj);
}

/// The size that `coord`, the object's styled_size(), asks for. `content` may be null where the
/// object does not fit its content on that axis.
int32_t sized(const lv_obj_t* obj, Axis axis, int32_t coord, Content* content) {
    int32_t size;
    if (coord == LV_SIZE_CONTENT) {
        size = content_size(obj, axis, *content);
    } else if (const std::optional<int32_t> pixels = to_pixels(coord, obj, axis)) {
        size = *pixels - (LV_COORD_IS_PCT(coord) ? margin(obj, axis).sum() : 0);
    } else {
        size = space(obj, axis).sum();
    }
    return size_limits(obj, axis).apply(size);
}

int32_t wanted_size(const lv_obj_t* obj, Axis axis, Content* content) {
    if (axis == kX ? obj->w_layout : obj->h_layout) return extent(obj->coords, axis);
    return sized(obj, axis, styled_size(obj, axis), content);
}

lv_point_t wanted_position(const lv_obj_t* obj) {
    const lv_area_t room = content_area(obj->parent);
    lv_point_t position{};
    for (const Axis axis : kAxes) {
        int32_t& at = along(position, axis);
        const Anchor anchor = anchor_of(obj, axis);
        if (anchor != Anchor::Start) uses_parent_size = true;
        at = start(room, axis) + offset(obj, axis) + translation(obj, axis) +
             anchor_offset(anchor, extent(room, axis), extent(obj->coords, axis));
        if (!lv_obj_has_flag(obj, LV_OBJ_FLAG_FLOATING))
            at -= along(obj->parent->node->scroll, axis);
    }
    return position;
}

/// lv_obj_invalidate() within the pass, which no painting can be in, in line for an object of a new
/// screen, which lies where the next frame redraws already.
[[gnu::always_inline]] inline void invalidate_in_pass(const lv_obj_t* obj) {
    lv_display_t* display = obj->node->display;
    if (display->redraws(drawn_area(obj))) return display->request_refresh();
    lv_obj_invalidate(obj);
}

/// Marks a child to be laid out within its parent's visit, which is under way: no ancestor further
/// up needs to hear of it.
void mark_within(lv_obj_t* parent, lv_obj_t* child) {
    child->node->layout_dirty = true;
    parent->node->descendant_dirty = true;
}

void lay_out_followers(lv_obj_t* obj) {
    for_each_child(obj, [obj](lv_obj_t* child) {
        if (child->node->follows_parent) mark_within(obj, child);
    });
}

void shift_tree(lv_obj_t* obj, int32_t dx, int32_t dy) {
    obj->coords = moved(obj->coords, dx, dy);
    for (lv_obj_t* child : obj->node->children) shift_tree(child, dx, dy);
}

/// True if a flex layout placed the children. Not within visit(), whose frame every generation of
/// the tree holds. `parent_has_layout` as its parent's visit looked it up for all its children.
[[gnu::noinline]] bool lay_out(lv_obj_t* obj, bool parent_has_layout) {
    const auto layout = uint32_t(main_number<LV_STYLE_LAYOUT>(obj));
    if (obj->parent) {
        const bool placed_by_parent = is_placed_by(obj, parent_has_layout);
        if (!placed_by_parent && (obj->w_layout || obj->h_layout)) {
            obj->w_layout = obj->h_layout = false;
            for_each_child(obj, [obj](lv_obj_t* child) { mark_within(obj, child); });
        }
        uses_parent_size = false;
        Content content(obj, layout);
        // A new size lays the parent out, which shows its scroll range anew; so does a move here.
        resize(obj, {wanted_size(obj, kX, &content), wanted_size(obj, kY, &content)},
               Again::Parent);
        if (!placed_by_parent && move_to(obj, wanted_position(obj))) {
            invalidate_scrollbars(obj->parent);
        }
        obj->node->follows_parent = uses_parent_size;
    }
    const bool flex = layout == LV_LAYOUT_FLEX && !obj->node->children.empty();
    if (flex) apply_flex(obj);
    invalidate_scrollbars(obj);
    return flex;
}

/// The size on each axis where it does not come from the content, given before the children are
/// visited: they are then laid out in their parent's new size in the same round, and not each
/// generation a round later (and each label measured again at every width on the way).
[[gnu::noinline]] void size_from_outside(lv_obj_t* obj) {
    lv_point_t size{width(obj->coords), height(obj->coords)};
    bool given = false;
    for (const Axis axis : kAxes) {
        // A size that the parent's layout sets stays as it is.
        if (axis == kX ? obj->w_layout : obj->h_layout) continue;
        // Looked up once, where fits_content() and wanted_size() would each look it up.
        const int32_t coord = styled_size(obj, axis);
        if (coord == LV_SIZE_CONTENT) continue;
        along(size, axis) = sized(obj, axis, coord, nullptr);
        given = true;
    }
    if (given) resize(obj, size, Again::Parent);
}

/// `parent_has_layout` as the parent's visit looked it up before it visited its children: a
/// handler that changes it marks them all, and they are visited again.
void visit(lv_obj_t* obj, bool parent_has_layout) {
    Node& node = *obj->node;
    if (node.deleting) return;
    if (node.layout_dirty && obj->parent) size_from_outside(obj);
    // The children, and once it is laid out those that follow its new size and the items that its
    // flex layout sized anew: they are laid out in them now, not a round later with every
    // ancestor visited again.
    bool laid_out = false;
    bool flex = false;
    bool shared = false;
    for (;;) {
        if (node.descendant_dirty) {
            node.descendant_dirty = false;
            // Items that grow wait for the others, which their share of the room depends on.
            const bool wait = !shared && node.layout_dirty && flex_items_wait(obj);
            const bool lays_out = has_layout(obj);
            for_each_child(obj, [wait, lays_out](lv_obj_t* child) {
                // Most children have nothing to do: they are not called at all.
                const Node& node = *child->node;
                if (wait && waits_for_share(child)) return;
                if (node.layout_dirty || node.descendant_dirty || node.scroll_dirty) {
                    visit(child, lays_out);
                }
            });
            // A handler changed the layout: those laid out since were told of it, but placed by
            // the one before, so all are laid out again.
            if (has_layout(obj) != lays_out) {
                for_each_child(obj, [obj](lv_obj_t* child) { mark_within(obj, child); });
            }
            if (wait) {
                grow_flex_items(obj);
                shared = true;
                node.descendant_dirty = true;
                continue;
            }
        }
        if (laid_out || !node.layout_dirty) break;
        node.layout_dirty = false;
        laid_out = true;
        flex = lay_out(obj, parent_has_layout);
    }
    // Not while sizes are still changing: a handler may look only once.
    if (flex && !node.layout_dirty && !node.descendant_dirty) {
        gfx::send_event<LV_EVENT_LAYOUT_CHANGED>(obj, nullptr);
    }
    // Its parent's visit is under way, and comes back to it in the next round.
    if ((node.layout_dirty || node.descendant_dirty) && obj->parent) {
        obj->parent->node->descendant_dirty = true;
    }
    // Only once the content has settled: a passing size would lose the scroll position.
    if (node.scroll_dirty && !node.layout_dirty && !node.descendant_dirty) {
        node.scroll_dirty = false;
        pull_back_scroll(obj);
    }
}

}  // namespace

namespace gfx {

Limits size_limits(const lv_obj_t* obj, Axis axis) {
    // Most objects have no limits, which one test of the summary says for both.
    const bool limited = axis == kX
                             ? may_set_main_either<LV_STYLE_MIN_WIDTH, LV_STYLE_MAX_WIDTH>(obj)
                             : may_set_main_either<LV_STYLE_MIN_HEIGHT, LV_STYLE_MAX_HEIGHT>(obj);
    if (!limited) return {0, kMaxExtent};
    const int32_t min = style<LV_STYLE_MIN_WIDTH, LV_STYLE_MIN_HEIGHT>(obj, axis);
    const int32_t max = style<LV_STYLE_MAX_WIDTH, LV_STYLE_MAX_HEIGHT>(obj, axis);
    return {std::max<int32_t>(0, to_pixels(min, obj, axis).value_or(0)),
            to_pixels(max, obj, axis).value_or(kMaxExtent)};
}

int32_t styled_translation(const lv_obj_t* obj, Axis axis) {
    const int32_t coord = style<LV_STYLE_TRANSLATE_X, LV_STYLE_TRANSLATE_Y>(obj, axis);
    return LV_COORD_IS_PCT(coord) ? percent_of(coord, extent(obj->coords, axis)) : bounded(coord);
}

void resize(lv_obj_t* obj, lv_point_t size, Again again) {
    lv_area_t before = obj->coords;
    const lv_area_t after = area_at(before.x1, before.y1, size.x, size.y);
    if (after == before) return;

    invalidate_in_pass(obj);
    obj->coords = after;
    invalidate_in_pass(obj);
    obj->node->scroll_dirty = true;
    if (again == Again::Self) {
        lay_out_again(obj);
    } else {
        lay_out_followers(obj);
        // Its visit is under way, and it lays itself out after its children.
        obj->parent->node->layout_dirty = true;
    }
    gfx::send_event<LV_EVENT_SIZE_CHANGED>(obj, &before);
    gfx::send_event<LV_EVENT_CHILD_CHANGED>(obj->parent, obj);
}

void lay_out_again(lv_obj_t* obj) {
    lay_out_followers(obj);
    mark_within(obj->parent, obj);
}

bool move_to(lv_obj_t* obj, lv_point_t screen_position) {
    const int32_t dx = screen_position.x - obj->coords.x1;
    const int32_t dy = screen_position.y - obj->coords.y1;
    if (dx == 0 && dy == 0) return false;
    invalidate_in_pass(obj);
    shift_tree(obj, dx, dy);
    invalidate_in_pass(obj);
    gfx::send_event<LV_EVENT_CHILD_CHANGED>(obj->parent, obj);
    return true;
}

void shift_content(lv_obj_t* obj, int32_t dx, int32_t dy) {
    for (lv_obj_t* child : obj->node->children) {
        if (!lv_obj_has_flag(child, LV_OBJ_FLAG_FLOATING)) shift_tree(child, dx, dy);
    }
}

}  // namespace gfx

void lv_obj_mark_layout_as_dirty(lv_obj_t* obj) {
    obj->node->layout_dirty = true;
    // Between passes, an object marked above a dirty one has its ancestors marked already; a pass
    // clears them from the screen down, so within one the walk goes all the way.
    for (lv_obj_t* above = obj->parent; above; above = above->parent) {
        if (above->node->descendant_dirty && !in_layout_pass) break;
        above->node->descendant_dirty = true;
    }
    obj->node->display->request_refresh();
}

void lv_obj_update_layout(const lv_obj_t* obj) {
    refuse_while_painting("laid out");
    if (in_layout_pass) return;
    in_layout_pass = true;
    lv_obj_t* screen = lv_obj_get_screen(obj);
    const Node& node = *screen->node;
    for (int round = 0; !node.deleting && (node.layout_dirty || node.descendant_dirty); ++round) {
        if (round == kMaxRounds) {
            LV_LOG_WARN("The layout does not settle");
            break;
        }
        visit(screen, false);
    }
    in_layout_pass = false;
}
