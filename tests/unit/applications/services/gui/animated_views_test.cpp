/*
 * Runs the animated widgets on simulated displays and compares single pixels, lit areas or small
 * text pictures at chosen moments. Most tests play the counter animation, whose top left pixel
 * gives the number of the frame, so a list of corner colours is a list of frames played. Time
 * passes through the screen's run calls, and the order of running, looking and changing a widget
 * therefore decides what each check sees.
 */
#include <optional>
#include <utility>

#include "applications/services/gui/modules/anim_menu.h"
#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/gui/modules/anim_title_card.h"
#include "applications/services/gui/modules/snap_image.h"
#include "applications/services/gui/modules/transition_overlay.h"
#include "tests/unit/applications/services/gui/samples.h"
#include "tests/unit/harness/screen.h"
#include "tests/unit/harness/volumes.h"

namespace {

using namespace test;

constexpr auto kFront = GuiDisplayIdFront;

// The screen member is constructed before the constructor's body runs, so it already exists when
// the sample animations are installed.
struct AnimatedViews : testing::Test {
    AnimatedViews() { install_sample_animations(); }

    uint32_t corner() { return screen.look(kFront).at(0, 0); }

    /// The counter's next frames, each seen in the middle of its time.
    std::vector<uint32_t> watch(int count) {
        // A frame lasts 100 ms. Looking 50 ms into it keeps the result clear of frame boundaries,
        // and the second 50 ms leaves the next call equally centred.
        std::vector<uint32_t> seen;
        while (count-- > 0) {
            screen.run(50ms);
            seen.push_back(corner());
            screen.run(50ms);
        }
        return seen;
    }

    Screen screen;
};

using Frames = std::vector<uint32_t>;

TEST_F(AnimatedViews, PlayerLoopsPausesAndFinishesAtTheFilesRate) {
    AnimPlayer* player = anim_player_alloc(screen.front());
    ASSERT_TRUE(anim_player_set_source(player, kCounterAnim));
    EXPECT_EQ(watch(5), (Frames{1, 2, 3, 4, 5}));
    // Setting the source that is already playing succeeds without a restart: the count goes on
    // from 5 to 6, and wraps from 8 to 1.
    EXPECT_TRUE(anim_player_set_source(player, kCounterAnim));
    EXPECT_EQ(watch(4), (Frames{6, 7, 8, 1}));

    anim_player_pause(player);
    const uint32_t held = corner();
    EXPECT_EQ(watch(2), (Frames{held, held}));

    // An unknown section is refused and must not stop a valid one from being chosen next. Without
    // a loop flag, item-1 plays its frames 5 and 6 once and then stays on 6.
    EXPECT_FALSE(anim_player_set_section(player, AnimFilePlayFlagNone, "nosuch"));
    EXPECT_TRUE(anim_player_set_section(player, AnimFilePlayFlagNone, "item-1"));
    anim_player_start(player);
    EXPECT_EQ(watch(4), (Frames{5, 6, 6, 6}));

    // Frees the player from inside its own frame callback, so the player must not touch itself
    // after the call. Section item-0 ends after frames 1 and 2, and the third look finds 0, as
    // nothing is left to draw.
    const auto free_when_over = [](AnimPlayer* player, const AnimFileFrameInfo* info, void*) {
        if (info->flags & AnimFileFrameFlagFinished) anim_player_free(player);
    };
    anim_player_set_frame_callback(player, free_when_over, nullptr);
    anim_player_set_section(player, AnimFilePlayFlagNone, "item-0");
    anim_player_start(player);
    EXPECT_EQ(watch(3), (Frames{1, 2, 0}));
}

TEST_F(AnimatedViews, PlayerShowsAMissingFileAndTriesItAgain) {
    AnimPlayer* player = anim_player_alloc(screen.front());
    EXPECT_FALSE(anim_player_set_source(player, "/ext/late.anim"));
    // Each call must return false for the whole expression to be false, so the chain runs all
    // three on a player without a loaded file.
    EXPECT_FALSE(anim_player_start(player) || anim_player_pause(player) ||
                 anim_player_set_offset(player, 0, 0));
    // The mark for a missing file keeps its 9 x 9 pixels in the corner, although the widget is
    // made larger.
    widget_set_size(anim_player_get_base(player), 20, 12);
    EXPECT_EQ(screen.look(kFront).lit_area(), (lv_area_t{0, 0, 8, 8}));
    EXPECT_EQ(corner(), 0xFF00FF);

    // The failed path is used again once the file exists, which shows that a failure is not
    // remembered. The lit area then shrinks from the mark to the 4 x 2 picture.
    write_file("/ext/late.anim", *read_file(kCounterAnim));
    EXPECT_TRUE(anim_player_set_source(player, "/ext/late.anim"));
    EXPECT_EQ(watch(1), Frames{1});
    EXPECT_EQ(screen.look(kFront).lit_area(), (lv_area_t{0, 0, 3, 1}));
}

TEST_F(AnimatedViews, ASmallerPlayerClipsItsAnimationOrIsAWindowOnIt) {
    for (const auto option : {AnimPlayerOptionNone, AnimPlayerOptionIntermediateInternalBuffer}) {
        AnimPlayer* player = anim_player_alloc(screen.front());
        anim_player_set_source_ex(player, kCounterAnim, option);
        screen.run(50ms);
        anim_player_pause(player);
        widget_set_size(anim_player_get_base(player), 2, 1);
        // The art takes in one column and one row beyond the 2 x 1 widget, and these must stay
        // dark with either option.
        EXPECT_EQ(screen.look(kFront).art({0, 0, 2, 1}), "++.\n...\n");
        if (option != AnimPlayerOptionNone) {
            // With the intermediate buffer, an offset of -2 moves the picture left, so its columns
            // 2 and 3 appear in the window's columns 0 and 1.
            anim_player_set_offset(player, -2, 0);
            EXPECT_EQ(screen.look(kFront).art({0, 0, 2, 1}), "+#.\n...\n");
        }
        anim_player_free(player);
    }
}

// The rest of the window is transparent before and after, so nothing under it is drawn again.
TEST_F(AnimatedViews, AShiftedWindowRedrawsOnlyTheColumnsThatItsPictureCoversOrCovered) {
    AnimPlayer* player = anim_player_alloc(screen.front());
    anim_player_set_source_ex(player, kCounterAnim, AnimPlayerOptionIntermediateInternalBuffer);
    screen.run(50ms);
    anim_player_pause(player);
    test::DrawnAreas redrawn(lv_obj_get_display(screen.front()));
    // The picture is 4 x 2; a pixel of the window shows the picture's pixel a whole offset away.
    struct Shift {
        float from, to;
        std::optional<std::pair<int32_t, int32_t>> columns;
    };
    // Halves act as the next higher whole offset: -1.5 as -1, 1.5 as 2. From -2 to -1.5 the
    // picture covers columns 0 to 1 and then 0 to 2, which together give {0, 2}. From 1.5 to 2 it
    // covers 2 to 3 both times. At -5 and -6 it lies wholly outside, so no area is expected.
    const Shift shifts[] = {
        {-2, -1.5f, {{0, 2}}},  {-3.25f, -3.5f, {{0, 0}}}, {-3.5f, -5, {{0, 0}}},
        {-5, -6, std::nullopt}, {0, 1.5f, {{0, 3}}},       {1.5f, 2, {{2, 3}}},
    };
    const lv_area_t at = anim_player_get_base(player)->coords;
    for (const Shift& shift : shifts) {
        anim_player_set_offset(player, shift.from, 0);
        screen.run(50ms);
        // Drawing the starting offset is recorded too, so the list is emptied before the move
        // under test.
        redrawn.areas.clear();
        anim_player_set_offset(player, shift.to, 0);
        screen.run(50ms);
        if (!shift.columns) {
            EXPECT_TRUE(redrawn.areas.empty()) << shift.to;
            continue;
        }
        const auto [first, last] = *shift.columns;
        EXPECT_EQ(redrawn.areas,
                  (std::vector{lv_area_t{at.x1 + first, at.y1, at.x1 + last, at.y1 + 1}}))
            << shift.to;
    }
}

TEST_F(AnimatedViews, MenuPlaysTheWayToAnOptionAndThenLoopsIt) {
    AnimMenu* menu = anim_menu_alloc(screen.front());
    std::vector<uint32_t> chosen;
    anim_menu_set_callback(
        menu, [](uint32_t index, void* all) { static_cast<Frames*>(all)->push_back(index); },
        &chosen);
    ASSERT_TRUE(anim_menu_set_source(menu, kCounterAnim, 3));
    screen.press(InputKeyDown);
    screen.press(InputKeyOk);
    // Down on option 0 leaves it chosen, and its section loops over frames 1 and 2.
    EXPECT_EQ(watch(3), (Frames{1, 2, 1}));
    screen.run(50ms);
    screen.press(InputKeyUp);
    screen.run(50ms);
    // Frames 3 and 4 are the way from option 0 to option 1, played once. Frames 5 and 6 are that
    // option's own loop.
    EXPECT_EQ(watch(5), (Frames{3, 4, 5, 6, 5}));

    // The second Up finds the last of the three options already chosen and stays there, so Start
    // reports index 2. Start confirms just as Ok does.
    for (const InputKey key : {InputKeyUp, InputKeyUp, InputKeyStart}) screen.press(key);
    EXPECT_EQ(chosen, (Frames{0, 2}));
    // Back must come back unhandled, so that whoever owns the menu can act on it.
    const InputEvent back{InputKeyBack, InputTypeShort};
    EXPECT_FALSE(widget_input(anim_menu_get_base(menu), &back));
}

TEST_F(AnimatedViews, TheWavePressesTheTitleDownAndPasses) {
    AnimTitleCard* card = anim_title_card_alloc(screen.front());
    anim_title_card_set_title(card, "HI");
    anim_title_card_run_icon_anim(card, "intro");
    EXPECT_TRUE(wait_for_console("icon doesn't have \"intro\" section"));
    const Picture before = screen.look(kFront);

    // The title and the wave are found by their place among the card's children, so a change in
    // the order in which the card creates them breaks these lines.
    lv_obj_t* title = lv_obj_get_child(anim_title_card_get_base(card), 1);
    Widget* wave = as_widget(lv_obj_get_child(anim_title_card_get_base(card), 2));
    anim_title_card_run_background_anim(card);
    int32_t deepest = 0;
    // The limit of 400 steps, 4 s of screen time, ends the loop if the wave never hides. The
    // deepest shift is kept because the title comes up again before the end.
    for (int i = 0; i < 400 && widget_is_visible(wave); ++i) {
        screen.run(10ms);
        deepest = std::max(deepest, lv_obj_get_style_translate_y(title, LV_PART_MAIN));
    }
    EXPECT_EQ(deepest, 2);
    EXPECT_FALSE(widget_is_visible(wave));
    EXPECT_EQ(screen.look(kFront).lit_area().x1, before.lit_area().x1);
}

TEST_F(AnimatedViews, SnapImageBlursAndDims) {
    Widget* white = widget_alloc(screen.front());
    widget_set_background_color(white, color_hex_to_rgb(0xFFFFFF));
    // The pixels beyond the screen's edge count as black in the 3 x 3 mean, so the corner darkens
    // while the middle stays white. A blur of 100 changes nothing, 200 gives one pass and 255 two.
    // Dimming by 155 leaves 255 - 155 = 100, which is 0x64.
    const struct {
        uint8_t blur, dim;
        uint32_t corner, middle;
    } cases[] = {
        {100, 0, 0xFFFFFF, 0xFFFFFF},
        {200, 0, 0x717171, 0xFFFFFF},  // 4 x 255 / 9
        {255, 0, 0x4E4E4E, 0xFFFFFF},  // (113 + 2 x 170 + 255) / 9
        {0, 155, 0x646464, 0x646464},
    };
    for (const auto& one : cases) {
        // Draws the plain white screen again after the previous snap was freed, before the next
        // capture.
        screen.look(kFront);
        SnapImage* snap = snap_image_alloc(screen.front());
        snap_image_set_effect(snap, SnapImageEffectBlur, one.blur);
        snap_image_set_effect(snap, SnapImageEffectDim, one.dim);
        snap_image_capture_display(snap);
        EXPECT_EQ(corner(), one.corner);
        EXPECT_EQ(screen.look(kFront).at(30, 8), one.middle);
        snap_image_free(snap);
    }
}

TEST_F(AnimatedViews, OverlayHoldsTheOldScreenUntilItIsCovered) {
    Widget* scene = widget_alloc(screen.front());
    TransitionOverlay* overlay = transition_overlay_alloc(screen.front());
    // Returns what the screen showed as the change came: what a cut-short overlay must hold.
    const auto change_to = [&](uint32_t color) {
        const uint32_t shown = screen.look(kFront).at(0, 8);
        transition_overlay_show(overlay);
        widget_set_background_color(scene, color_hex_to_rgb(color));
        return shown;
    };
    const TransitionOverlayPreset fade{.timings = {200, 200},
                                       .effect = TransitionOverlayEffectPress};
    transition_overlay_set_preset(overlay, &fade);
    transition_overlay_set_pressed_widget(overlay, scene);
    widget_set_background_color(scene, color_hex_to_rgb(0xFF0000));
    transition_overlay_start(overlay);
    // Starting without a preceding show has nothing to fade from and must leave no animation
    // running.
    EXPECT_EQ(lv_anim_count_running(), 0);

    change_to(0x00FF00);
    // Until the start call the overlay simply holds red, however long the scene below has been
    // green.
    screen.run(100ms);
    EXPECT_EQ(corner(), 0xFF0000);
    transition_overlay_start(overlay);
    screen.run(100ms);
    // Halfway through the first 200 ms phase, red is down to about half. Row 8 is read because the
    // press effect moves the scene down, away from row 0.
    EXPECT_NEAR(screen.look(kFront).at(0, 8), 0x800000, 0x100000);
    screen.run(130ms);
    screen.look(kFront);
    EXPECT_EQ(lv_obj_get_y(scene), 2);
    // The second phase counts from the animation step at which the first ended, 208 ms in.
    screen.run(78ms);
    const uint32_t half_way = screen.look(kFront).at(0, 8);
    EXPECT_NEAR(half_way, 0x008000, 0x001000);

    // Cut short when the old picture is gone already, the next one must freeze the screen too: as
    // it was when the change came, which the drawing of the last look may have carried a step on.
    const uint32_t frozen = change_to(0x0000FF);
    EXPECT_NEAR(frozen, 0x008000, 0x001000);
    EXPECT_EQ(screen.look(kFront).at(0, 8), frozen);
    const TransitionOverlayPreset mask{.type = TransitionOverlayTypeMask,
                                       .blend_mode = TransitionOverlayBlendModeAdd,
                                       .timings = {100, 100},
                                       .mask = {.file_path = kCounterAnim}};
    transition_overlay_set_preset(overlay, &mask);
    transition_overlay_start(overlay);
    screen.run(50ms);
    // The mask's picture is added in its own corner only, so pixel (3, 0) is white while row 8
    // still shows the frozen colour.
    EXPECT_EQ(screen.look(kFront).at(3, 0), 0xFFFFFF);
    EXPECT_EQ(screen.look(kFront).at(0, 8), frozen);
    // At 150 ms the second phase is under way and the blue scene shows through; at 250 ms both
    // phases are over and the overlay hides itself.
    screen.run(100ms);
    EXPECT_EQ(screen.look(kFront).at(0, 8), 0x0000FF);
    screen.run(100ms);
    EXPECT_FALSE(widget_is_visible(transition_overlay_get_base(overlay)));
    EXPECT_EQ(corner(), 0x0000FF);
}

}  // namespace
