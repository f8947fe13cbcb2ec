/*
 * Drives the GUI modules that are put together from several widgets and checks them through the
 * pictures on the two displays, the texts in their object trees and the calls they make. Each case
 * owns a Screen, allocates a module under its front or back root and changes it with setters or
 * key presses. Coordinates are read after the screen has looked or waited, since LVGL settles them
 * in a layout pass. Modules that reach beyond their own tree, such as the mirror and the fader,
 * are also freed or left without their target to show that nothing stale is used.
 */
#include "applications/services/gui/modules/dialog.h"
#include "applications/services/gui/modules/flex_layout.h"
#include "applications/services/gui/modules/mirror_card.h"
#include "applications/services/gui/modules/nav_bar.h"
#include "applications/services/gui/modules/overlap_fader.h"
#include "applications/services/gui/modules/status_view.h"
#include "lib/graphics/extensions.h"
#include "tests/unit/applications/services/gui/samples.h"
#include "tests/unit/harness/screen.h"
#include "tests/unit/harness/volumes.h"

namespace {

using namespace test;

constexpr auto kFront = GuiDisplayIdFront;
constexpr auto kBack = GuiDisplayIdBack;

// Down at option 0 changes nothing, so Ok reports 0. The first Up moves to option 1 and the second
// must stay there, or Start would report 0 again. Selecting 0 in code and pressing Ok adds the
// last digit: "010".
TEST(CompositeViews, DialogReportsTheFocusedOptionAndDoesNotWrap) {
    Screen screen;
    Dialog* dialog = dialog_alloc(screen.back());
    std::string chosen;
    dialog_set_callback(
        dialog,
        [](uint8_t index, void* all) { *static_cast<std::string*>(all) += char('0' + index); },
        &chosen);
    dialog_set_text(dialog, "Sure?");
    dialog_set_options(dialog, "Yes", "No");
    for (const InputKey key : {InputKeyDown, InputKeyOk, InputKeyUp, InputKeyUp, InputKeyStart})
        screen.press(key);
    dialog_select_option(dialog, 0);
    screen.press(InputKeyOk);
    EXPECT_EQ(chosen, "010");

    dialog_set_text_sub(dialog, "Really");
    EXPECT_EQ(texts_in(dialog_get_base(dialog)), "Sure?|Really|▶|Yes|▶|No");
    // A null sub text takes its entry away altogether; an empty one left behind would show as two
    // bars in a row.
    dialog_set_text_sub(dialog, nullptr);
    EXPECT_EQ(texts_in(dialog_get_base(dialog)), "Sure?|▶|Yes|▶|No");
    // Two options make 0 and 1 the valid indexes, so 2 is the first one past the end.
    EXPECT_DEATH(dialog_select_option(dialog, 2), "CRASH");
}

TEST(CompositeViews, ADialogsTextStaysInsideTheMatrixAndEndsWithDotsWhereItIsCut) {
    Screen screen;
    for (const char* text : {"Erase all apps and settings from this device?",
                             "Install Supercalifragilisticexpialidocious now?", "Sure?"}) {
        SCOPED_TRACE(text);
        Dialog* dialog = dialog_alloc(screen.front());
        dialog_set_text(dialog, text);
        dialog_set_options(dialog, "Erase", "Keep");
        // The look lays the dialog out, so the coordinates read below are final.
        screen.look(kFront);
        // The box is child 1 of the dialog's base, and the text's label is child 0 of the box. A
        // change to the order of children has to be followed here.
        const lv_obj_t* box = lv_obj_get_child(dialog_get_base(dialog), 1);
        const lv_area_t shown = lv_obj_get_child(box, 0)->coords;
        EXPECT_GE(shown.y1, box->coords.y1);
        EXPECT_LE(shown.y2, box->coords.y2);
        // Only the drawing is cut: the label must still give back the whole text.
        EXPECT_STREQ(lv_label_get_text(lv_obj_get_child(box, 0)), text);
        // Freed in each round, so that the next dialog has the front to itself.
        dialog_free(dialog);
    }
}

TEST(CompositeViews, MirrorCardFollowsTheFrontAndKeepsItsPlace) {
    Screen screen;
    MirrorCard* card = mirror_card_alloc(screen.back());
    mirror_card_set_header_text(card, "ON AIR");
    // A reference, so that the wait below sees the coordinates change when the layout is done.
    const lv_area_t& laid_out = lv_obj_get_child(mirror_card_get_base(card), 1)->coords;
    ASSERT_TRUE(screen.wait_until([&] { return lv_area_get_width(&laid_out) > 1; }));
    // A copy taken while the header is still shown. The dot is later looked for relative to it, so
    // the case fails if hiding the header moves the card.
    const lv_area_t frame = laid_out;

    Widget* dot = widget_alloc(screen.front());
    widget_set_size(dot, 1, 1);
    widget_set_pos(dot, 10, 5);
    widget_set_background_color(dot, color_hex_to_rgb(0xFFFFFF));
    mirror_card_set_show_header(card, false);
    // The mirror doubles each pixel and has a border of one: the dot at (10, 5) starts 1 + 20
    // right of the frame's edge and 1 + 10 below it. The art takes in one more pixel on each side,
    // to show that the dot is exactly two by two.
    const int32_t x = frame.x1 + 1 + 20, y = frame.y1 + 1 + 10;
    const std::string dot_shown = "....\n.##.\n.##.\n....\n";
    EXPECT_TRUE(screen.wait_until([&] {
        return screen.look(kBack).art({x - 1, y - 1, x + 2, y + 2}) == dot_shown;
    }));
    // Compared once more as an equality, which prints the picture when it differs; the wait alone
    // would say just "false".
    EXPECT_EQ(screen.look(kBack).art({x - 1, y - 1, x + 2, y + 2}), "....\n.##.\n.##.\n....\n");
    // Above the frame each pixel must be a full one. A '.' or '+' there would be a remnant of the
    // header's text.
    EXPECT_EQ(screen.look(kBack).art({5, 0, 140, frame.y1 - 1}).find_first_of(".+"),
              std::string::npos);

    // The card goes before the dot, so that freeing the dot changes the front when its mirror is
    // already gone.
    mirror_card_free(card);
    widget_free(dot);
    screen.run(100ms);  // The front's refresh must not reach the freed mirror.
}

// Moves a dot on the front and compares the one area that the back redraws with the place where
// the front changed, doubled. A redraw that is too small leaves the old dot behind, and one too
// large or too frequent is wasted work; both fail here.
TEST(CompositeViews, MirrorDrawsAgainOnlyWhatTheFrontHasDrawnAnew) {
    Screen screen;
    MirrorCard* card = mirror_card_alloc(screen.back());
    Widget* dot = widget_alloc(screen.front());
    widget_set_size(dot, 1, 1);
    widget_set_pos(dot, 10, 5);
    widget_set_background_color(dot, color_hex_to_rgb(0xFFFFFF));
    screen.run(100ms);  // Time for the mirror's first pictures, which are drawn whole.
    const lv_area_t image =
        lv_obj_get_child(lv_obj_get_child(mirror_card_get_base(card), 1), 0)->coords;
    lv_display_t* back = lv_obj_get_display(screen.back());
    test::DrawnAreas redrawn(back);

    struct Move {
        std::vector<lv_point_t> steps;  // each drawn on the front before the next
        lv_area_t changed;              // on the front, the old place included
    };
    // Each area spans the dot's old place and its new ones. From (10, 5) to (30, 8) it is 10..30
    // by 5..8. In the last move the dot goes from (71, 15) through (40, 2) to (50, 3), so the area
    // must reach from 40, 2 to 71, 15 although the dot ends inside it.
    const Move moves[] = {
        {{{30, 8}}, {10, 5, 30, 8}},
        {{{0, 0}}, {0, 0, 30, 8}},
        {{{71, 15}}, {0, 0, 71, 15}},
        // Two frames of the front within one of the mirror's periods.
        {{{40, 2}, {50, 3}}, {40, 2, 71, 15}},
    };
    lv_point_t at{10, 5};
    for (const Move& move : moves) {
        redrawn.areas.clear();
        for (const lv_point_t step : move.steps) {
            widget_set_pos(dot, step.x, step.y);
            // Looking after each step makes the front draw it as a frame of its own.
            screen.look(GuiDisplayIdFront);
            at = step;
        }
        ASSERT_TRUE(screen.wait_until([&] { return !redrawn.areas.empty(); }));
        screen.run(50ms);  // More than one of the mirror's periods, for a redraw too many.
        const lv_area_t& c = move.changed;
        // A front pixel c covers 2c and 2c + 1 on the back, hence the 1 added to the far edges:
        // columns 10..30 become 20..61 within the image.
        const lv_area_t expected{image.x1 + 2 * c.x1, image.y1 + 2 * c.y1, image.x1 + 2 * c.x2 + 1,
                                 image.y1 + 2 * c.y2 + 1};
        // An assertion that ends the case, as the next line would otherwise index an empty list.
        ASSERT_EQ(redrawn.areas.size(), 1u) << at.x << "," << at.y;
        EXPECT_EQ(redrawn.areas[0], expected) << at.x << "," << at.y;
        const Picture shown = screen.look(kBack);
        const int32_t x = image.x1 + 2 * at.x, y = image.y1 + 2 * at.y;
        EXPECT_EQ(shown.art({x, y, x + 1, y + 1}), "##\n##\n") << at.x << "," << at.y;
        // With everything invalidated the back draws itself whole. The result must equal the
        // picture pieced together from partial redraws.
        lv_obj_invalidate(lv_display_get_screen_active(back));
        EXPECT_EQ(screen.look(kBack), shown) << at.x << "," << at.y;
    }
    mirror_card_free(card);
    widget_free(dot);
}

TEST(CompositeViews, NavBarDropsTheOldestLocationsWhenItIsNarrow) {
    Screen screen;
    NavBar* bar = nav_bar_alloc(screen.back());
    const auto shown = [&] {
        screen.look(kBack);
        std::string text = texts_in(nav_bar_get_base(bar));
        // The bar parts its names with hair spaces, which take three bytes each in UTF-8. They
        // become plain spaces here, to keep the expected texts readable.
        for (size_t at; (at = text.find("\u200A")) != text.npos;) text.replace(at, 3, " ");
        return text;
    };
    nav_bar_set_header_text(bar, "settings");
    EXPECT_EQ(shown(), "SETTINGS");
    nav_bar_push_location(bar, "wifi");
    // The first location takes the header's place; the current location is in a label apart from
    // the path that leads to it.
    EXPECT_EQ(shown(), ">|WIFI");
    nav_bar_push_location(bar, "networks");
    EXPECT_EQ(shown(), "> WIFI >|NETWORKS");
    widget_set_width(nav_bar_get_base(bar), 60);
    // Too narrow for the whole path: the older location gives way to dots, while the current one
    // stays in full.
    EXPECT_EQ(shown(), "> ... >|NETWORKS");
    // Popping both locations brings the header back, which shows that it was kept. Another pop has
    // nothing to take and crashes.
    nav_bar_pop_locations(bar, 2);
    EXPECT_EQ(shown(), "SETTINGS");
    EXPECT_DEATH(nav_bar_pop_location(bar), "CRASH");
}

TEST(CompositeViews, FaderFollowsOneLayoutPassAndOutlivesItsTarget) {
    Screen screen;
    widget_set_background_color(screen.back(), color_hex_to_rgb(0xFFFFFF));
    Widget* column = flex_layout_get_base(flex_layout_alloc(screen.back(), FlexLayoutTypeColumn));
    Widget* header = widget_alloc(column);
    OverlapFader* fader = overlap_fader_alloc(screen.back());
    widget_set_height(overlap_fader_get_base(fader), 8);
    overlap_fader_align_to(fader, header, OverlapFaderSideBottom);
    // Set after the alignment was asked for: the fader must take its place from the next layout,
    // not from the header's height at the time of the call.
    widget_set_height(header, 20);

    const Picture picture = screen.look(kBack);
    // The header ends at row 19 and the fader covers rows 20 to 27: nearly black at its top edge,
    // about half way at row 24, and the white background again from row 28.
    EXPECT_EQ(picture.at(9, 19), 0xFFFFFF);
    EXPECT_LT(picture.at(9, 20), 0x202020);
    EXPECT_NEAR(picture.at(9, 24) & 0xFF, 0x90, 0x20);
    EXPECT_EQ(picture.at(9, 28), 0xFFFFFF);
    widget_set_height(header, 30);
    // The header is now 30 high, yet the picture is the same: an alignment holds for one layout
    // pass, and the fader does not follow later changes.
    EXPECT_EQ(screen.look(kBack), picture);

    overlap_fader_align_to(fader, header, OverlapFaderSideTop);
    // The target goes before the layout pass that would have used it. The second target goes in
    // another way, along with its parent column, and the look after that must not touch either.
    widget_free(header);
    overlap_fader_align_to(fader, widget_alloc(column), OverlapFaderSideLeft);
    widget_free(column);
    screen.look(kBack);
    overlap_fader_free(fader);
}

TEST(CompositeViews, StatusViewLetsGoOfAnAnimationThatIsReplaced) {
    Screen screen;
    install_sample_animations();
    StatusView* view = status_view_alloc(screen.front());
    status_view_set_icon(view, kFrontIcon, false);
    status_view_set_primary_text(view, "Done");
    const Picture still = screen.look(kFront);

    status_view_set_icon(view, kCounterAnim, true);
    status_view_set_auxiliary_text(view, "Wait");
    screen.run(50ms);
    EXPECT_EQ(screen.look(kFront).at(3, 7), 0xFFFFFF);
    EXPECT_EQ(texts_in(status_view_get_base(view)), "Done|Wait");

    status_view_set_icon(view, kFrontIcon, false);
    status_view_set_auxiliary_text(view, nullptr);
    // Identical to the first picture, so neither the animation nor the auxiliary text leaves
    // anything behind.
    EXPECT_EQ(screen.look(kFront), still);
    write_file(kCounterAnim, "An open file could not be written.");
}

TEST(CompositeViews, StatusViewBreaksItsLinesAtSpacesOnly) {
    Screen screen;
    StatusView* views[] = {status_view_alloc(screen.front()), status_view_alloc(screen.back())};
    for (StatusView* view : views) {
        // The label alone would break the back's line after the "_".
        status_view_set_primary_text(view, "App not found \"settings_menu\"");
        // The break takes the place of a space, so the quoted name stays in one piece on either
        // display.
        EXPECT_EQ(texts_in(status_view_get_base(view)), "App not found\n\"settings_menu\"");
        status_view_set_primary_text(view, "Done");
        // The short text must come out without the break that the former one needed.
        EXPECT_EQ(texts_in(status_view_get_base(view)), "Done");
    }
}

}  // namespace
