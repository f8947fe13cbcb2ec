/*
 * Places the children of a flex container one after another in a single row or column and shares
 * leftover room among those that grow. A Track takes a snapshot of the children that take part,
 * then works in a fixed order: it shares out lengths, resizes the items and only then places them,
 * as placing reads the final sizes. The layout pass calls grow_flex_items() for the sizes alone,
 * apply_flex() for sizes and positions, and flex_content_size() for a container sized by its
 * content. The setters at the end only write the styles that the rest reads.
 */
#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "lib/graphics/extensions.h"
#include "lib/graphics/tree/box_style.h"
#include "lib/graphics/tree/layout.h"

using namespace gfx;

namespace {

constexpr uint8_t kColumn = 1;
constexpr uint8_t kReverse = 8;

struct Spread {
    int32_t offset;
    int32_t gap = 0;
};

/// Where the first of `count` things goes, and what is added between them.
Spread spread(lv_flex_align_t place, int32_t free, int32_t count) {
    // With one item or none there are no gaps to fill, and the divisions by `count` or `count - 1`
    // below could be by zero. A lone item goes to the start for SPACE_BETWEEN and to the middle
    // for the other two.
    if (place > LV_FLEX_ALIGN_CENTER && count <= 1) {
        place = place == LV_FLEX_ALIGN_SPACE_BETWEEN ? LV_FLEX_ALIGN_START : LV_FLEX_ALIGN_CENTER;
    }
    // For 30 free pixels and 3 items, SPACE_EVENLY gives an offset of 7 and gaps of 7,
    // SPACE_AROUND 5 and 10, SPACE_BETWEEN 0 and 15. `free` is negative when the items overflow,
    // so END and CENTER then start before the room.
    switch (place) {
    case LV_FLEX_ALIGN_END: return {free};
    case LV_FLEX_ALIGN_CENTER: return {free / 2};
    case LV_FLEX_ALIGN_SPACE_EVENLY: return {free / (count + 1), free / (count + 1)};
    case LV_FLEX_ALIGN_SPACE_AROUND: return {free / count / 2, free / count};
    case LV_FLEX_ALIGN_SPACE_BETWEEN: return {0, free / (count - 1)};
    default: return {0};
    }
}

/// The children that a container lays out, in the order of its flow.
class Track {
public:
    explicit Track(const lv_obj_t* container) : container_(container) {
        const auto flow = lv_flex_flow_t(main_number<LV_STYLE_FLEX_FLOW>(container));
        main_ = flow & kColumn ? kY : kX;
        gap_ = main_ == kX ? main_number<LV_STYLE_PAD_COLUMN>(container)
                           : main_number<LV_STYLE_PAD_ROW>(container);
        const std::vector<lv_obj_t*>& children = container->node->children;
        Item* items = in_place_.data();
        // The number of children is an upper bound for those that take part, so the array need not
        // grow. As items_ may point into in_place_, a Track has to stay where it was built.
        if (children.size() > in_place_.size()) {
            on_heap_ = std::make_unique<Item[]>(children.size());
            items = on_heap_.get();
        }
        size_t count = 0;
        for (lv_obj_t* child : children) {
            if (is_placed_by(child, true)) {
                items[count++] = {child, extent(child->coords, main_), margin(child, main_),
                                  margin(child, across(main_))};
            }
        }
        items_ = {items, items + count};
        if (flow & kReverse) std::reverse(items, items + count);
    }

    void apply() {
        const lv_area_t room = content_area(container_);
        grow(extent(room, main_));
        for (const Item& item : items_) fit(item);
        place(room);
    }

    /// Only the sizes that apply() gives the items.
    void size() {
        grow(extent(content_area(container_), main_));
        for (const Item& item : items_) fit(item);
    }

private:
    struct Item {
        lv_obj_t* obj;
        int32_t length;
        Sides margin;
        Sides cross_margin;
        uint8_t grow = 0;
        bool open = false;  ///< Still waiting for its share.
    };

    // Starts one gap below zero, as each item adds one: items of 20 and 30 with a gap of 5 make -5
    // + 25 + 35 = 55. The sum has 64 bits and is capped, so it still fits the result when it gets
    // too large.
    int32_t length() const {
        int64_t total = items_.empty() ? 0 : -gap_;
        for (const Item& item : items_) total += item.length + item.margin.sum() + gap_;
        return int32_t(std::min<int64_t>(total, LV_COORD_MAX));
    }

    int32_t thickness() const {
        const Axis cross = across(main_);
        int32_t thickest = 0;
        for (const Item& item : items_) {
            thickest =
                std::max(thickest, extent(item.obj->coords, cross) + item.cross_margin.sum());
        }
        return thickest;
    }

    /// A container that fits its content has no room to hand out.
    void grow(int32_t room) {
        if (fits_content(container_, main_)) return;
        for (Item& item : items_) {
            item.grow = uint8_t(main_number<LV_STYLE_FLEX_GROW>(item.obj));
            item.open = item.grow > 0;
            if (item.open) item.length = 0;
        }
        // Each failed round closes one item for good, so the loop ends.
        while (!share_out(room)) {
        }
    }

    /// False when an item hit one of its limits, and the others must share anew.
    bool share_out(int32_t room) {
        int32_t weights = 0;
        for (Item& item : items_) {
            if (!item.open) continue;
            item.length = 0;
            weights += item.grow;
        }
        int32_t left = std::max<int32_t>(0, room - length());
        for (Item& item : items_) {
            if (!item.open) continue;
            // Dividing what is left by the weights that are left passes the rounding on: 100
            // pixels for three items of weight 1 become 33, 33 and 34.
            const int32_t share = left * item.grow / weights;
            item.length = size_limits(item.obj, main_).apply(share);
            // The item keeps its limited length and counts as fixed from now on. With a room of
            // 100 and two equal weights, a first item limited to 20 is closed, and the next round
            // gives the other 80.
            if (item.length != share) return item.open = false;
            left -= share;
            weights -= item.grow;
        }
        return true;
    }

    // Setting w_layout or h_layout makes the layout pass keep the size on that axis instead of
    // taking it from the styles; clearing it gives the axis back. Both are compared, as a change
    // of flow moves the hold from one axis to the other.
    void fit(const Item& item) const {
        lv_obj_t* obj = item.obj;
        const bool by_width = item.grow > 0 && main_ == kX;
        const bool by_height = item.grow > 0 && main_ == kY;
        if (obj->w_layout != by_width || obj->h_layout != by_height) {
            obj->w_layout = by_width;
            obj->h_layout = by_height;
            // Its own layout no longer sets that size, or now does.
            lay_out_again(obj);
        }
        lv_point_t size{width(obj->coords), height(obj->coords)};
        along(size, main_) = item.length;
        resize(obj, size, Again::Self);
    }

    // In a track of 50, an item of 20 with a margin of 5 after it goes to 25 for END. Centred
    // without margins, it goes to 11 in a track of 41 as in one of 42.
    int32_t offset_in_track(const Item& item, int32_t track, int32_t cross_place) const {
        const int32_t size = extent(item.obj->coords, across(main_));
        const Sides sides = item.cross_margin;
        switch (cross_place) {
        case LV_FLEX_ALIGN_END: return track - size - sides.after;
        case LV_FLEX_ALIGN_CENTER:
            // An even thickness, so that items do not jump as the thickest changes by a pixel.
            return (((track + 1) & ~1) - size) / 2 + (sides.before - sides.after) / 2;
        default: return sides.before;
        }
    }

    void place(const lv_area_t& room) const {
        const Axis cross = across(main_);
        const int32_t track = thickness();
        const lv_flex_align_t track_place =
            fits_content(container_, cross)
                ? LV_FLEX_ALIGN_START
                : lv_flex_align_t(main_number<LV_STYLE_FLEX_TRACK_PLACE>(container_));
        // length() already holds the styled gaps, so what the SPACE_* places add comes on top of
        // them.
        const Spread items =
            spread(lv_flex_align_t(main_number<LV_STYLE_FLEX_MAIN_PLACE>(container_)),
                   extent(room, main_) - length(), int32_t(items_.size()));

        lv_point_t next{room.x1 - container_->node->scroll.x, room.y1 - container_->node->scroll.y};
        along(next, main_) += items.offset;
        // There is one track only, so SPACE_BETWEEN acts as START here and the other SPACE_*
        // places as CENTER.
        along(next, cross) += spread(track_place, extent(room, cross) - track, 1).offset;
        const int32_t cross_place = main_number<LV_STYLE_FLEX_CROSS_PLACE>(container_);
        for (const Item& item : items_) {
            // The translation goes into `at` and not into `next`, so a shifted item leaves its
            // neighbours where they are.
            lv_point_t at{next.x + translation(item.obj, kX), next.y + translation(item.obj, kY)};
            along(at, main_) += item.margin.before;
            along(at, cross) += offset_in_track(item, track, cross_place);
            move_to(item.obj, at);
            along(next, main_) += item.length + item.margin.sum() + gap_ + items.gap;
        }
    }

    const lv_obj_t* container_;
    Axis main_;
    int32_t gap_;
    // A row's few items stand in the track itself, a longer list's on the heap.
    std::array<Item, 4> in_place_;
    std::unique_ptr<Item[]> on_heap_;
    /// Within `in_place_` or `on_heap_`.
    struct Items {
        Item* first;
        Item* last;

        [[gnu::always_inline]] Item* begin() const { return first; }
        [[gnu::always_inline]] Item* end() const { return last; }
        [[gnu::always_inline]] bool empty() const { return first == last; }
        [[gnu::always_inline]] size_t size() const { return size_t(last - first); }
    } items_{};
};

}  // namespace

// The content size is asked for in every round of the layout, so it is summed in place: a Track
// would take the heap for its items each time.
int32_t gfx::flex_content_size(const lv_obj_t* container, Axis axis) {
    // Has to agree with Track::length() and Track::thickness(), or the container would not fit its
    // items. The padding is left to the caller, which adds it.
    const auto flow = lv_flex_flow_t(main_number<LV_STYLE_FLEX_FLOW>(container));
    const Axis main = flow & kColumn ? kY : kX;
    const int32_t gap = main == kX ? main_number<LV_STYLE_PAD_COLUMN>(container)
                                   : main_number<LV_STYLE_PAD_ROW>(container);
    int64_t length = 0;
    int32_t thickest = 0;
    bool any = false;
    for (const lv_obj_t* child : container->node->children) {
        if (!is_placed_by(child, true)) continue;
        if (axis == main) {
            length += extent(child->coords, axis) + margin(child, axis).sum() + (any ? gap : 0);
        } else {
            thickest = std::max(thickest, extent(child->coords, axis) + margin(child, axis).sum());
        }
        any = true;
    }
    return axis == main ? int32_t(std::min<int64_t>(length, LV_COORD_MAX)) : thickest;
}

// The container's visit lays out again the items that this sizes anew, and tells it of its layout
// once they have settled.
void gfx::apply_flex(lv_obj_t* container) {
    Track(container).apply();
}

// Most containers have no child that could wait, which is the cheapest to find out.
bool gfx::flex_items_wait(const lv_obj_t* container) {
    const bool any = std::ranges::any_of(container->node->children, [](const lv_obj_t* child) {
        return waits_for_share(child) && is_placed_by(child, true);
    });
    if (!any || main_number<LV_STYLE_LAYOUT>(container) != LV_LAYOUT_FLEX) return false;
    const auto flow = lv_flex_flow_t(main_number<LV_STYLE_FLEX_FLOW>(container));
    // The same test as in Track::grow(): without room to hand out, there is no share to wait for.
    return !fits_content(container, flow & kColumn ? kY : kX);
}

// Called once the items that do not wait have been visited: their sizes are taken as they are, and
// the others get the rest before their own visit.
void gfx::grow_flex_items(lv_obj_t* container) {
    Track(container).size();
}

void lv_obj_set_layout(lv_obj_t* obj, uint32_t layout) {
    lv_obj_set_style_layout(obj, uint16_t(layout), LV_PART_MAIN);
}

// Also switches the object to the flex layout, so a flow needs no call of lv_obj_set_layout().
void lv_obj_set_flex_flow(lv_obj_t* obj, lv_flex_flow_t flow) {
    set_local_styles(obj,
                     {{LV_STYLE_FLEX_FLOW, to_style_value(flow)},
                      {LV_STYLE_LAYOUT, to_style_value(uint16_t(LV_LAYOUT_FLEX))}},
                     LV_PART_MAIN);
}

void lv_obj_set_flex_align(lv_obj_t* obj, lv_flex_align_t main, lv_flex_align_t cross,
                           lv_flex_align_t track) {
    set_local_styles(obj,
                     {{LV_STYLE_FLEX_MAIN_PLACE, to_style_value(main)},
                      {LV_STYLE_FLEX_CROSS_PLACE, to_style_value(cross)},
                      {LV_STYLE_FLEX_TRACK_PLACE, to_style_value(track)},
                      {LV_STYLE_LAYOUT, to_style_value(uint16_t(LV_LAYOUT_FLEX))}},
                     LV_PART_MAIN);
}

void lv_obj_set_flex_grow(lv_obj_t* obj, uint8_t grow) {
    lv_obj_set_style_flex_grow(obj, grow, LV_PART_MAIN);
}
