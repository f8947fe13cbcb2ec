/*
 * Builds small trees of objects on a 160 x 80 screen, lets the layout run and compares the
 * coordinates with numbers worked out by hand. A change of style, size or flag takes effect when
 * the layout next runs, so the tests read positions through `place`, which runs it, or ask for an
 * update first. Positions are those on the screen; `of_children` lists one field of them in child
 * order, whatever the order on the screen. Later tests listen to events sent during a layout, or
 * scroll, which moves children without changing their own positions.
 */
#include <gmock/gmock.h>

#include "tests/unit/lib/graphics/screen.h"

namespace test::graphics {
namespace {

using testing::ElementsAre;

/// x, y, width and height on the screen.
using Place = std::array<int32_t, 4>;

Place place(lv_obj_t* obj) {
    lv_obj_update_layout(obj);
    return {obj->coords.x1, obj->coords.y1, lv_obj_get_width(obj), lv_obj_get_height(obj)};
}

// `field` indexes a Place: 0 for x, 1 for y, 2 for the width and 3 for the height. Children that
// the layout ignores are listed too.
std::vector<int32_t> of_children(lv_obj_t* parent, size_t field) {
    std::vector<int32_t> values;
    for (uint32_t i = 0; i < lv_obj_get_child_count(parent); ++i) {
        values.push_back(place(lv_obj_get_child(parent, i))[field]);
    }
    return values;
}

class GraphicsLayout : public testing::Test {
protected:
    lv_obj_t* flex(lv_flex_flow_t flow, int32_t width, int32_t height) {
        lv_obj_t* obj = box(screen.root, width, height);
        lv_obj_set_flex_flow(obj, flow);
        return obj;
    }

    /// Ten rows of 10 pixels behind a window of 30.
    lv_obj_t* list() {
        // The rows come to 100 pixels, so the list scrolls from 0 to 70.
        lv_obj_t* obj = flex(LV_FLEX_FLOW_COLUMN, 50, 30);
        for (int i = 0; i < 10; ++i) box(obj, LV_PCT(100), 10);
        return obj;
    }

    Screen screen{160, 80};
};

TEST_F(GraphicsLayout, AlignsInsideTheContentAreaAndBesideAnotherObject) {
    lv_obj_t* parent = box(screen.root, 50, 30);
    lv_obj_set_pos(parent, 20, 10);
    lv_obj_set_style_pad_all(parent, 3, 0);
    lv_obj_set_style_border_width(parent, 2, 0);  // The content area is 40 x 20 at (25, 15).
    lv_obj_t* inside = box(parent, 9, 4);
    // Half of the parent and half of the child are rounded down apart: the middle is 25 + 40 / 2 -
    // 9 / 2 + 1 = 25 + 20 - 4 + 1 = 42, where (40 - 9) / 2 would lead to 41. The right end is 25 +
    // 40 - 9 + 1 = 57.
    for (const auto& [align, x, y] : {std::tuple{LV_ALIGN_DEFAULT, 26, 17},
                                      {LV_ALIGN_TOP_MID, 42, 17},
                                      {LV_ALIGN_BOTTOM_RIGHT, 57, 33},
                                      {LV_ALIGN_LEFT_MID, 26, 25},
                                      {LV_ALIGN_CENTER, 42, 25}}) {
        lv_obj_align(inside, align, 1, 2);
        EXPECT_EQ(place(inside), (Place{x, y, 9, 4})) << int(align);
    }
    // Outside alignments go by the parent's outer box, 50 x 30 at (20, 10), and not by its content
    // area: left of it is 20 - 9 = 11, above it 10 - 4 = 6.
    for (const auto& [align, x, y] : {std::tuple{LV_ALIGN_OUT_LEFT_MID, 11, 23},
                                      {LV_ALIGN_OUT_RIGHT_MID, 70, 23},
                                      {LV_ALIGN_OUT_TOP_MID, 41, 6},
                                      {LV_ALIGN_OUT_BOTTOM_LEFT, 20, 40}}) {
        lv_obj_align_to(inside, parent, align, 0, 0);
        EXPECT_EQ(place(inside), (Place{x, y, 9, 4})) << int(align);
    }
    // A border takes room only on its sides that are drawn: now 42 x 22 at (25, 13).
    lv_obj_set_style_border_side(parent, LV_BORDER_SIDE_LEFT | LV_BORDER_SIDE_BOTTOM, 0);
    for (const auto& [align, x, y] :
         {std::tuple{LV_ALIGN_DEFAULT, 25, 13}, {LV_ALIGN_BOTTOM_RIGHT, 58, 31}}) {
        lv_obj_align(inside, align, 0, 0);
        EXPECT_EQ(place(inside), (Place{x, y, 9, 4})) << int(align);
    }
}

TEST_F(GraphicsLayout, SizesFollowPercentagesLimitsAndContent) {
    lv_obj_t* half = box(screen.root, LV_PCT(50), LV_PCT(100));
    // Margins come off a percentage but do not move the object: 100% of 80, less 2 above and 2
    // below, is 76, still at y 0.
    lv_obj_set_style_margin_ver(half, 2, 0);
    EXPECT_EQ(place(half), (Place{0, 0, 80, 76}));
    // The limits win over the size: 25% of 160 is 40, below the 80 asked for, and 78 is above 76.
    lv_obj_set_style_max_width(half, LV_PCT(25), 0);
    lv_obj_set_style_min_height(half, 78, 0);
    EXPECT_EQ(place(half), (Place{0, 0, 40, 78}));

    // The placed child's 5 + 10 and a padding of 1 on each side make a width of 17; the centred
    // box's 12 and the padding make a height of 14. A child sized in percent of its parent cannot
    // also decide the parent's size, and a floating one does not count. With the placed child
    // hidden, the centred box gives 8 + 2 = 10.
    lv_obj_t* snug = box(screen.root, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    lv_obj_set_style_pad_all(snug, 1, 0);
    lv_obj_t* child = box(snug, 10, 6);
    lv_obj_set_pos(child, 5, 3);
    lv_obj_center(box(snug, 8, 12));
    box(snug, LV_PCT(100), LV_PCT(100));
    lv_obj_add_flag(box(snug, 99, 99), LV_OBJ_FLAG_FLOATING);
    EXPECT_EQ(place(snug), (Place{0, 0, 17, 14}));
    lv_obj_add_flag(child, LV_OBJ_FLAG_HIDDEN);
    EXPECT_EQ(place(snug), (Place{0, 0, 10, 14}));
}

TEST_F(GraphicsLayout, FlexSpreadsItemsAlongTheTrack) {
    lv_obj_t* row = flex(LV_FLEX_FLOW_ROW, 100, 20);
    lv_obj_set_style_pad_column(row, 2, 0);
    for (const int width : {10, 20, 30}) box(row, width, 5);  // 36 pixels stay free.
    // Evenly shares the 36 pixels over 4 gaps of 9, around gives each item 6 on both sides, and
    // between leaves 2 gaps of 18. The column padding of 2 comes on top, so evenly puts the second
    // item at 9 + 10 + 2 + 9 = 30.
    const std::pair<lv_flex_align_t, std::vector<int32_t>> cases[] = {
        {LV_FLEX_ALIGN_START, {0, 12, 34}},        {LV_FLEX_ALIGN_END, {36, 48, 70}},
        {LV_FLEX_ALIGN_CENTER, {18, 30, 52}},      {LV_FLEX_ALIGN_SPACE_EVENLY, {9, 30, 61}},
        {LV_FLEX_ALIGN_SPACE_AROUND, {6, 30, 64}}, {LV_FLEX_ALIGN_SPACE_BETWEEN, {0, 30, 70}},
    };
    for (const auto& [main, xs] : cases) {
        lv_obj_set_style_flex_main_place(row, main, 0);
        EXPECT_EQ(of_children(row, 0), xs) << int(main);
    }
    // Still spread with space between, from the last case of the loop: the first item now ends at
    // the right edge, 100 - 10 = 90.
    lv_obj_set_flex_flow(row, LV_FLEX_FLOW_ROW_REVERSE);
    EXPECT_THAT(of_children(row, 0), ElementsAre(90, 50, 0));
    // More items than a track holds in place.
    for (const int width : {4, 5, 6}) box(row, width, 5);
    // Start stays the left edge in a reversed row. The items take 75 pixels and the five gaps 10,
    // so the first item, 10 wide, stands at 85 - 10 = 75 and the last at 0.
    lv_obj_set_style_flex_main_place(row, LV_FLEX_ALIGN_START, 0);
    EXPECT_THAT(of_children(row, 0), ElementsAre(75, 53, 21, 15, 8, 0));
}

TEST_F(GraphicsLayout, FlexPlacesItemsInTheTrackAndTheTrackInTheContainer) {
    lv_obj_t* row = flex(LV_FLEX_FLOW_ROW, 100, 30);
    box(row, 5, 10);
    box(row, 5, 4);
    // The track is as high as its tallest item, 10, and the item of 4 is centred in it at 3. Next
    // the track itself is centred in 30, from 10 on, and the lower item ends with it, at 10 + 6 =
    // 16.
    lv_obj_set_flex_align(row, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_START);
    EXPECT_THAT(of_children(row, 1), ElementsAre(0, 3));
    lv_obj_set_flex_align(row, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_END, LV_FLEX_ALIGN_CENTER);
    EXPECT_THAT(of_children(row, 1), ElementsAre(10, 16));

    lv_obj_t* column = flex(LV_FLEX_FLOW_COLUMN, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    // A negative gap makes items overlap: the second is at 9 - 2 - 1 = 6 and the third at 6 + 9 -
    // 2 = 13, shifted to 9 by its translation. The content size ignores that shift and stays 13 +
    // 9 = 22.
    lv_obj_set_style_pad_row(column, -2, 0);
    box(column, 7, 9);
    lv_obj_set_style_margin_top(box(column, 12, 9), -1, 0);
    lv_obj_set_style_translate_y(box(column, 3, 9), -4, 0);
    EXPECT_THAT(of_children(column, 1), ElementsAre(0, 6, 9));
    EXPECT_EQ(place(column), (Place{0, 0, 12, 22}));
}

TEST_F(GraphicsLayout, GrowingItemsShareTheRoomWithinTheirLimits) {
    lv_obj_t* row = flex(LV_FLEX_FLOW_ROW, 100, 20);
    lv_obj_t* fixed = box(row, 10, 5);
    lv_obj_t* one = box(row, 3, 5);
    lv_obj_t* two = box(row, LV_SIZE_CONTENT, 5);
    lv_obj_t* filling = box(two, LV_PCT(100), 5);
    // The fixed item leaves 90 pixels, shared 1 to 2. Growth replaces an item's own width, also
    // the content width of `two`, so the child that fills it gets 60.
    lv_obj_set_flex_grow(one, 1);
    lv_obj_set_flex_grow(two, 2);
    EXPECT_THAT(of_children(row, 2), ElementsAre(10, 30, 60));
    EXPECT_EQ(place(filling), (Place{40, 0, 60, 5}));
    // What the limit keeps `two` from taking goes to `one`: 90 - 50 = 40.
    lv_obj_set_style_max_width(two, 50, 0);
    EXPECT_THAT(of_children(row, 2), ElementsAre(10, 40, 50));
    // The ignored item keeps its width, but the other two now share all 100.
    lv_obj_add_flag(fixed, LV_OBJ_FLAG_IGNORE_LAYOUT);
    EXPECT_THAT(of_children(row, 2), ElementsAre(10, 50, 50));
    lv_obj_set_flex_grow(one, 0);
    EXPECT_THAT(of_children(row, 2), ElementsAre(10, 3, 50));
}

// A window that grows in a column under a bar, with a list that fills it: the list hears of one
// size, its share, and of another only when the share changes.
TEST_F(GraphicsLayout, AnItemThatGrowsLaysOutItsChildrenInItsShare) {
    lv_obj_t* column = flex(LV_FLEX_FLOW_COLUMN, 60, 40);
    lv_obj_t* bar = box(column, LV_PCT(100), 10);
    lv_obj_t* window = box(column, LV_PCT(100), 5);
    lv_obj_set_flex_grow(window, 1);
    lv_obj_t* list = box(window, LV_PCT(100), LV_PCT(100));
    std::vector<int32_t> heights;
    // Added before the first layout, so a size worked out from the window's own height of 5 would
    // be heard too, and must not appear.
    lv_obj_add_event_cb(
        list,
        [](lv_event_t* event) {
            auto* heard = static_cast<std::vector<int32_t>*>(lv_event_get_user_data(event));
            heard->push_back(lv_obj_get_height(lv_event_get_target_obj(event)));
        },
        LV_EVENT_SIZE_CHANGED, &heights);
    EXPECT_EQ(place(list), (Place{0, 10, 60, 30}));
    EXPECT_THAT(heights, ElementsAre(30));
    lv_obj_set_height(bar, 16);
    EXPECT_EQ(place(list), (Place{0, 16, 60, 24}));
    lv_obj_set_height(column, 50);
    EXPECT_EQ(place(list), (Place{0, 16, 60, 34}));
    EXPECT_THAT(heights, ElementsAre(30, 24, 34));
}

// Sizes come from above (percentages, a share of a flex track) and from below (content) in one
// tree, made at once and then changed from the outside.
TEST_F(GraphicsLayout, NestedSizesFollowEachChangeOfTheOutermost) {
    lv_obj_t* outer = box(screen.root, 100, 40);
    lv_obj_t* half = box(outer, LV_PCT(50), LV_SIZE_CONTENT);
    lv_obj_set_style_pad_all(half, 2, 0);
    lv_obj_t* row = box(half, LV_PCT(100), LV_SIZE_CONTENT);
    lv_obj_set_flex_flow(row, LV_FLEX_FLOW_ROW);
    box(row, 10, 5);
    lv_obj_t* grown = box(row, 0, LV_SIZE_CONTENT);
    lv_obj_set_flex_grow(grown, 1);
    lv_obj_t* filling = box(grown, LV_PCT(100), 7);
    lv_obj_t* centred = box(half, LV_PCT(20), 3);
    lv_obj_align(centred, LV_ALIGN_BOTTOM_RIGHT, 0, 0);
    // width: outer, half (its content 4 narrower), row, grown, filling, centred's x.
    for (const int32_t width : {100, 60, 200, 100}) {
        lv_obj_set_width(outer, width);
        const int32_t room = width / 2 - 4;
        const int32_t share = room - 10;
        EXPECT_EQ(place(half), (Place{0, 0, width / 2, 11})) << width;
        EXPECT_EQ(place(row), (Place{2, 2, room, 7})) << width;
        EXPECT_EQ(place(grown), (Place{12, 2, share, 7})) << width;
        EXPECT_EQ(place(filling), (Place{12, 2, share, 7})) << width;
        EXPECT_EQ(place(centred), (Place{2 + room - room / 5, 6, room / 5, 3})) << width;
    }
}

// One pass leaves every size where it settles, whether it comes from outside, from the content or
// from a flex track: a second pass finds nothing to change.
TEST_F(GraphicsLayout, OnePassSettlesSizesFromAboveAndBelow) {
    lv_obj_t* column = flex(LV_FLEX_FLOW_COLUMN, 60, LV_SIZE_CONTENT);
    lv_obj_t* row = box(column, LV_PCT(100), LV_SIZE_CONTENT);
    lv_obj_set_flex_flow(row, LV_FLEX_FLOW_ROW);
    lv_obj_set_style_pad_all(row, 1, 0);
    lv_obj_t* icon = box(row, 6, 6);
    lv_obj_t* name = label(row, "name");
    lv_obj_set_flex_grow(name, 1);
    lv_obj_t* value = label(row, "9");
    lv_obj_t* half = box(column, LV_PCT(50), 4);
    // A frame that fits its content, with a child placed from its middle and one from its end.
    lv_obj_t* frame = box(column, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    box(frame, 20, 8);
    lv_obj_t* centred = box(frame, 4, 4);
    lv_obj_center(centred);
    lv_obj_t* corner = box(frame, 2, LV_PCT(25));
    lv_obj_align(corner, LV_ALIGN_BOTTOM_RIGHT, 0, 0);
    const std::initializer_list<lv_obj_t*> objects = {column, row,  icon,    name,
                                                      value,  half, centred, corner};
    const auto places = [&] {
        std::vector<lv_area_t> areas;
        for (lv_obj_t* obj : objects) areas.push_back(obj->coords);
        return areas;
    };
    // Plain function pointers cannot capture, so the changes find their objects by child index: in
    // the column 0 is the row and 2 the frame, in the row 1 is the name and 2 the value. A child
    // inserted before one of these shifts the numbers.
    struct Change {
        const char* how;
        void (*make)(lv_obj_t* column);
    };
    const Change kChanges[] = {
        {"made", [](lv_obj_t*) {}},
        {"narrower", [](lv_obj_t* c) { lv_obj_set_width(c, 40); }},
        {"a taller text",
         [](lv_obj_t* c) {
             lv_label_set_text(lv_obj_get_child(lv_obj_get_child(c, 0), 2), "9\n9");
         }},
        {"wider", [](lv_obj_t* c) { lv_obj_set_width(c, 90); }},
        {"a larger frame",
         [](lv_obj_t* c) { lv_obj_set_size(lv_obj_get_child(lv_obj_get_child(c, 2), 0), 30, 12); }},
        {"a name that no longer grows",
         [](lv_obj_t* c) { lv_obj_set_flex_grow(lv_obj_get_child(lv_obj_get_child(c, 0), 1), 0); }},
        {"a name that grows again",
         [](lv_obj_t* c) { lv_obj_set_flex_grow(lv_obj_get_child(lv_obj_get_child(c, 0), 1), 1); }},
    };
    // The changes pile up: each starts from the tree that the previous one left.
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.how);
        change.make(column);
        lv_obj_update_layout(column);
        const std::vector<lv_area_t> settled = places();
        lv_obj_invalidate(column);
        // Forces a real second pass. With nothing marked, equal places would prove nothing.
        for (lv_obj_t* obj : objects) lv_obj_mark_layout_as_dirty(obj);
        lv_obj_update_layout(column);
        EXPECT_EQ(places(), settled);
        const int32_t width = lv_obj_get_width(column);
        EXPECT_EQ(lv_obj_get_width(row), width);
        EXPECT_EQ(lv_obj_get_width(half), width / 2);
        // As high as the icon's 6 or the value's text, whichever is more, plus a padding of 1
        // above and below.
        EXPECT_EQ(lv_obj_get_height(row), std::max(6, lv_obj_get_height(value)) + 2);
        EXPECT_EQ(centred->coords.x1 - frame->coords.x1, (lv_obj_get_width(frame) - 4) / 2);
        EXPECT_EQ(centred->coords.y1 - frame->coords.y1, (lv_obj_get_height(frame) - 4) / 2);
        EXPECT_EQ(corner->coords.x2, frame->coords.x2);
        EXPECT_EQ(corner->coords.y2, frame->coords.y2);
    }
}

// The four paddings, and the margins, are read from the styles together: in every state they are
// those that a lookup of each finds, whichever style gives which.
TEST_F(GraphicsLayout, PaddingsAndMarginsReadTogetherAreThoseOfEachLookup) {
    lv_style_t all{}, focused{}, edited{}, later{};
    lv_style_set_pad_top(&all, 1);
    lv_style_set_pad_bottom(&all, 2);
    lv_style_set_pad_left(&all, 3);
    lv_style_set_pad_right(&all, 4);
    lv_style_set_margin_left(&all, 1);
    lv_style_set_pad_left(&focused, 5);
    lv_style_set_pad_bottom(&focused, 6);
    lv_style_set_margin_right(&focused, 2);
    lv_style_set_pad_left(&edited, 7);
    lv_style_set_pad_top(&edited, 8);
    // Added last, so found first: a style of a state that holds wins over it all the same.
    lv_style_set_pad_left(&later, 9);
    lv_style_set_pad_bottom(&later, 11);
    lv_style_set_margin_left(&later, 3);
    lv_obj_t* row = flex(LV_FLEX_FLOW_ROW, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    lv_obj_t* obj = box(row, 20, 20);
    lv_obj_add_style(obj, &all, LV_PART_MAIN);
    lv_obj_add_style(obj, &focused, LV_PART_MAIN | LV_STATE_FOCUSED);
    lv_obj_add_style(obj, &edited, LV_PART_MAIN | LV_STATE_EDITED);
    lv_obj_add_style(obj, &later, LV_PART_MAIN);
    lv_obj_set_style_pad_bottom(obj, 10, LV_STATE_FOCUSED | LV_STATE_EDITED);
    // The left and bottom paddings to find are 9 and 11 by default, from the style added last, 5
    // and 6 focused, 7 and 11 edited, and 7 and 10 in both states, where the local style gives the
    // bottom.
    for (const lv_state_t state : {LV_STATE_DEFAULT, LV_STATE_FOCUSED, LV_STATE_EDITED,
                                   lv_state_t(LV_STATE_FOCUSED | LV_STATE_EDITED)}) {
        SCOPED_TRACE(state);
        // States add up, so the previous one is cleared first.
        lv_obj_set_state(obj, LV_STATE_ANY, false);
        lv_obj_set_state(obj, state, true);
        lv_area_t content;
        lv_obj_get_content_coords(obj, &content);
        const lv_area_t& box = obj->coords;
        EXPECT_EQ(content.y1 - box.y1, lv_obj_get_style_pad_top(obj, LV_PART_MAIN));
        EXPECT_EQ(box.y2 - content.y2, lv_obj_get_style_pad_bottom(obj, LV_PART_MAIN));
        EXPECT_EQ(content.x1 - box.x1, lv_obj_get_style_pad_left(obj, LV_PART_MAIN));
        EXPECT_EQ(box.x2 - content.x2, lv_obj_get_style_pad_right(obj, LV_PART_MAIN));
        // The row is as wide as the item and its margins.
        EXPECT_EQ(place(row)[2], 20 + lv_obj_get_style_margin_left(obj, LV_PART_MAIN) +
                                     lv_obj_get_style_margin_right(obj, LV_PART_MAIN));
    }
    EXPECT_EQ(lv_obj_get_style_pad_left(obj, LV_PART_MAIN), 7);
    EXPECT_EQ(lv_obj_get_style_pad_bottom(obj, LV_PART_MAIN), 10);
    // The object refers to styles that are locals here, so it goes before they do.
    lv_obj_delete(row);
}

// The first item's new size takes its parent's flex layout away, or gives it one: every item ends
// where the layout that the handler left says, also those laid out after the change.
TEST_F(GraphicsLayout, ItemsArePlacedAsTheLayoutThatAHandlerLeavesSays) {
    for (const bool flex_at_first : {true, false}) {
        SCOPED_TRACE(flex_at_first);
        lv_obj_t* parent = box(screen.root, 60, 40);
        if (flex_at_first) lv_obj_set_flex_flow(parent, LV_FLEX_FLOW_ROW);
        lv_obj_t* first = box(parent, 10, 10);
        lv_obj_t* second = box(parent, 10, 10);
        lv_obj_set_pos(second, 3, 20);
        // Static, since a callback cannot capture. The handler switches the layout once for each
        // parent; a further size event would otherwise switch it back.
        static bool toggled;
        toggled = false;
        const auto toggle = [](lv_event_t* event) {
            auto* parent = static_cast<lv_obj_t*>(lv_event_get_user_data(event));
            if (std::exchange(toggled, true)) return;
            const bool flex = lv_obj_get_style_layout(parent, LV_PART_MAIN) == LV_LAYOUT_FLEX;
            lv_obj_set_layout(parent, flex ? LV_LAYOUT_NONE : LV_LAYOUT_FLEX);
        };
        lv_obj_add_event_cb(first, toggle, LV_EVENT_SIZE_CHANGED, parent);
        // With the flex layout gone, the second item stands at its own 3, 20; with one gained, it
        // follows the first item's 10 pixels.
        EXPECT_EQ(place(second), flex_at_first ? (Place{3, 20, 10, 10}) : (Place{10, 0, 10, 10}));
        EXPECT_EQ(place(first), (Place{0, 0, 10, 10}));
        lv_obj_delete(parent);
    }
}

// A label's font and spacing come from the nearest ancestor that sets them, past one whose styles
// set only other properties that share their bits of its summary; an empty text is a line high
// whatever they are.
TEST_F(GraphicsLayout, ALabelIsMeasuredWithTheFontAndSpacingOfTheAncestorThatSetsThem) {
    const lv_font_t* font = &lv_font_vesk_regular_9;  // Not the default one.
    lv_obj_set_style_text_font(screen.root, font, 0);
    lv_obj_set_style_text_line_space(screen.root, 3, 0);
    lv_obj_set_style_text_letter_space(screen.root, 2, 0);
    lv_obj_t* between = box(screen.root, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    lv_obj_set_style_pad_top(between, 1, 0);
    lv_obj_set_style_translate_x(between, 1, 0);
    lv_obj_set_style_translate_y(between, 1, 0);
    lv_obj_t* text = label(between, "mm\nmm");
    const int32_t line_height = font->line_height;
    EXPECT_EQ(place(text)[2], lv_text_get_width("mm", 2, font, 2));
    // The line space stands between lines and not after the last: two lines have it once, a single
    // line not at all.
    EXPECT_EQ(place(text)[3], 2 * line_height + 3);
    for (const lv_label_long_mode_t mode : {LV_LABEL_LONG_MODE_WRAP, LV_LABEL_LONG_MODE_DOTS}) {
        lv_label_set_long_mode(text, mode);
        lv_label_set_text(text, "");
        EXPECT_EQ(place(text)[2], 0);
        EXPECT_EQ(place(text)[3], line_height);
        lv_label_set_text(text, "m");
        EXPECT_EQ(place(text)[3], line_height);
    }
}

TEST_F(GraphicsLayout, LayoutChangedComesWhenThePositionsAreFinal) {
    lv_obj_t* column = flex(LV_FLEX_FLOW_COLUMN, 50, 60);
    // The label's height follows from its width, so `last` moves down once the text is wrapped. A
    // handler called too early would note a smaller y.
    lv_obj_set_width(label(column, "a text that needs several lines"), LV_PCT(100));
    static std::vector<int32_t> seen;
    lv_obj_t* last = box(column, 5, 5);
    const auto note = [](lv_event_t* event) {
        seen.push_back(static_cast<lv_obj_t*>(lv_event_get_user_data(event))->coords.y1);
    };
    lv_obj_add_event_cb(column, note, LV_EVENT_LAYOUT_CHANGED, last);
    const int32_t final_y = place(last)[1];
    // An empty list would satisfy Each, so it is ruled out.
    EXPECT_THAT(seen, testing::AllOf(testing::Not(testing::IsEmpty()), testing::Each(final_y)));
}

TEST_F(GraphicsLayout, ScrollingStaysWithinTheContent) {
    lv_obj_t* rows = list();
    lv_obj_t* floating = box(rows, 5, 5);
    lv_obj_add_flag(floating, LV_OBJ_FLAG_FLOATING);
    // A negative step scrolls down. Of the 100 pixels, 25 are then above the window of 30 and 45
    // below it.
    lv_obj_scroll_by_bounded(rows, 0, -25, LV_ANIM_OFF);
    EXPECT_EQ(lv_obj_get_scroll_top(rows), 25);
    EXPECT_EQ(lv_obj_get_scroll_bottom(rows), 45);
    EXPECT_EQ(place(lv_obj_get_child(rows, 3))[1], 5);
    // The row's own position stays 30 while the screen shows it at 5. The floating child does not
    // move with the rows.
    EXPECT_EQ(lv_obj_get_y(lv_obj_get_child(rows, 3)), 30);
    EXPECT_EQ(place(floating)[1], 0);

    lv_obj_scroll_by_bounded(rows, 0, -500, LV_ANIM_OFF);
    EXPECT_EQ(lv_obj_get_scroll_y(rows), 70);
    lv_obj_delete(lv_obj_get_child(rows, 0));
    // One row less leaves 90 pixels, and the layout pulls the scroll back to 90 - 30 = 60.
    lv_obj_update_layout(rows);
    EXPECT_EQ(lv_obj_get_scroll_y(rows), 60);
    lv_obj_scroll_to_y(rows, -5, LV_ANIM_OFF);
    EXPECT_EQ(lv_obj_get_scroll_y(rows), 0);
}

TEST_F(GraphicsLayout, ScrollsJustFarEnoughUnlessItSnaps) {
    lv_obj_t* rows = list();
    const auto show = [&](int row) {
        lv_obj_scroll_to_view(lv_obj_get_child(rows, row), LV_ANIM_OFF);
        return lv_obj_get_scroll_y(rows);
    };
    // The calls run from left to right, each from where the last one stopped. Row 2 is in view at
    // 0; row 5 ends at 60, which needs 30; row 4 is then in view; row 1 starts at 10.
    EXPECT_THAT((std::array{show(2), show(5), show(4), show(1)}), ElementsAre(0, 30, 30, 10));
    // Snapping puts the row's middle on the window's middle, even past the ends: row 0 gives 5 -
    // 15 = -10, and row 9 gives 95 - 15 = 80, beyond the usual 70.
    lv_obj_set_scroll_snap_y(rows, LV_SCROLL_SNAP_CENTER);
    EXPECT_THAT((std::array{show(0), show(4), show(9)}), ElementsAre(-10, 30, 80));
}

TEST_F(GraphicsLayout, AHandlerCanDelayOrCutTheScrollToTheFocusedRow) {
    lv_obj_t* rows = list();
    lv_group_t* group = lv_group_create();
    for (const int row : {0, 9}) {
        lv_obj_add_flag(lv_obj_get_child(rows, row), LV_OBJ_FLAG_SCROLL_ON_FOCUS);
        lv_group_add_obj(group, lv_obj_get_child(rows, row));
    }
    // The handler calls through this static pointer, so the test can give it another behaviour
    // later without a second callback.
    static void (*change)(lv_anim_t*) = [](lv_anim_t* anim) { lv_anim_set_delay(anim, 600); };
    const auto on_begin = [](lv_event_t* event) { change(lv_event_get_scroll_anim(event)); };
    lv_obj_add_event_cb(rows, on_begin, LV_EVENT_SCROLL_BEGIN, nullptr);

    lv_group_focus_next(group);
    // Still inside the delay of 600. The next 200 take the scroll past half way, and after 1032 in
    // all it has arrived.
    pass(592);
    EXPECT_EQ(lv_obj_get_scroll_y(rows), 0);
    pass(200);
    EXPECT_THAT(lv_obj_get_scroll_y(rows), testing::AllOf(testing::Gt(35), testing::Lt(70)));
    pass(240);
    EXPECT_EQ(lv_obj_get_scroll_y(rows), 70);

    // With no duration left, the scroll reaches its end without time passing.
    change = [](lv_anim_t* anim) { lv_anim_set_duration(anim, 0); };
    lv_group_focus_prev(group);
    EXPECT_EQ(lv_obj_get_scroll_y(rows), 0);
    lv_group_delete(group);
}

}  // namespace
}  // namespace test::graphics
