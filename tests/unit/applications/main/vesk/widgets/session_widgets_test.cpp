/*
 * Tests the widgets around a session, from the overview and the prompt to the summary and the
 * theme picker, by the pixels and texts they leave on a simulated front display. Time moves by
 * screen.run(), so the waits within a case add up and each look is at a known point of an
 * animation. Callbacks reach the fixture through count_call, which gets the fixture as its
 * context.
 */
#include "applications/main/vesk/themes/theme_picker_model.h"
#include "applications/main/vesk/widgets/overview_label.h"
#include "applications/main/vesk/widgets/prompt_overlay.h"
#include "applications/main/vesk/widgets/summary_label.h"
#include "applications/main/vesk/widgets/summary_view.h"
#include "applications/main/vesk/widgets/theme_picker.h"
#include "applications/services/gui/modules/invitation_wave.h"
#include "tests/unit/applications/services/gui/samples.h"
#include "tests/unit/harness/screen.h"
#include "tests/unit/harness/volumes.h"

namespace {

using namespace test;

struct SessionWidgets : testing::Test {
    Picture look() { return screen.look(GuiDisplayIdFront); }

    bool shows(uint32_t color) {
        const Picture picture = look();
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                if (picture.at(x, y) == color) return true;
            }
        }
        return false;
    }

    void add_prompt() {
        // The prompt moves a widget that is not its own. It stays empty here, so the picture shows
        // the wave alone and dip() the movement.
        target = widget_alloc(screen.front());
        PromptOverlay* prompt = prompt_overlay_alloc(screen.front());
        prompt_overlay_set_animation_target(prompt, target);
        prompt_overlay_set_callback(prompt, count_call, this);
    }

    int32_t dip() { return lv_obj_get_style_translate_y(target, LV_PART_MAIN); }

    static void count_call(void* self) { ++static_cast<SessionWidgets*>(self)->calls; }

    Screen screen;
    Widget* target = nullptr;
    int calls = 0;
};

TEST_F(SessionWidgets, OverviewWordsTheLengthsAndLightsWorkThenRest) {
    OverviewLabel* label = overview_label_alloc(screen.front());
    // Lengths are in minutes: 90 is worded 1:30, whole hours such as 120 become 2h, and less than
    // an hour, as 59, stays 59m.
    overview_label_set_intervals(label, 90, 120);
    EXPECT_EQ(texts_in(screen.front()), "WORK|1:30|REST|2h");
    overview_label_set_intervals(label, 60, 59);
    EXPECT_EQ(texts_in(screen.front()), "WORK|1h|REST|59m");

    // Looks at 0.6, 1.6 and 2.35 s from the start: work is lit in red, then rest in green, then
    // neither.
    const auto lit_after = [&](daxo::Milliseconds time) {
        screen.run(time);
        return std::pair{shows(0xFF0000), shows(0x13F562)};
    };
    EXPECT_EQ(lit_after(600ms), std::pair(true, false));
    EXPECT_EQ(lit_after(1000ms), std::pair(false, true));
    EXPECT_EQ(lit_after(750ms), std::pair(false, false));
}

TEST_F(SessionWidgets, PromptWavesEveryThreeSecondsUnlessStartIsHeld) {
    const Picture dark = look();
    add_prompt();
    // The first wave comes at about 2 s, so the screen is still dark here.
    screen.run(1900ms);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(look(), dark);
        // Into the wave: the target has dipped by 2 and the callback is yet to come. With the 2640
        // ms below a round is 3 s, which keeps both looks at the same points of each wave.
        screen.run(360ms);
        EXPECT_EQ(dip(), 2);
        EXPECT_NE(look(), dark);
        EXPECT_EQ(calls, round);
        screen.run(2640ms);
        EXPECT_EQ(dip(), 0);
    }

    screen.run(250ms);  // Into the next wave.
    // Pressing cuts the wave short but holds the target down, and for as long as the key is held
    // no new wave starts and no call is made.
    screen.send(InputKeyStart, InputTypePress);
    screen.run(100ms);
    EXPECT_EQ(look(), dark);
    screen.run(4s);
    EXPECT_EQ(std::pair(dip(), calls), std::pair(2, 2));

    screen.send(InputKeyStart, InputTypeRelease);
    EXPECT_EQ(dip(), 0);
    // Long enough for exactly one more wave after the release.
    screen.run(3100ms);
    EXPECT_EQ(calls, 3);

    const InputEvent tap{.key = InputKeyStart, .type = InputTypeShort};
    // The prompt reacts to press and release but must not consume the short press.
    EXPECT_FALSE(widget_input_children(screen.front(), &tap)) << "that one is the scene's";
}

TEST_F(SessionWidgets, PromptGoesOnWithoutItsWave) {
    // Has to be in place before the prompt is made. Without a usable wave the callback and the dip
    // on a press still work, and only the picture stays dark.
    write_file(kInvitationWavePath, "not an animation");
    const Picture dark = look();
    add_prompt();
    screen.run(3100ms);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(look(), dark);
    screen.send(InputKeyStart, InputTypePress);
    EXPECT_EQ(dip(), 2);
}

TEST_F(SessionWidgets, SummaryLabelTakesTurnsOnceItHasCycles) {
    SummaryLabel* label = summary_label_alloc(screen.front());
    // Taken before a count is set, when only the message shows. Setting one turns the label to the
    // cycles at once.
    const Picture message = look();
    summary_label_set_cycles_count(label, 3);
    const Picture cycles = look();
    // Both texts count as visible whichever has its turn, so the turns can only be told apart by
    // the picture.
    EXPECT_EQ(texts_in(screen.front()), "3/3|Well done!");
    EXPECT_NE(cycles, message);

    for (const Picture* expected : {&message, &cycles, &message}) {
        summary_label_switch_display(label);
        screen.run(300ms);
        EXPECT_EQ(look(), *expected);
    }
}

TEST_F(SessionWidgets, SummaryViewLightsEverySegmentAndThenSaysSo) {
    // Twelve cycles are drawn as ten segments. Three segments fill 69 columns, as 70 cannot be
    // shared out evenly with the gaps.
    const struct {
        uint32_t cycles, segments;
        int32_t width;
        daxo::Milliseconds done_after;
    } cases[] = {{1, 1, 70, 840ms}, {3, 3, 69, 1850ms}, {12, 10, 70, 2473ms}};
    for (const auto& [cycles, segments, width, done_after] : cases) {
        calls = 0;
        SummaryView* view = summary_view_alloc(screen.front());
        summary_view_set_cycles_count(view, cycles);
        summary_view_set_completed_callback(view, count_call, this);
        // The callback must come between 50 ms before and 100 ms after the given time.
        screen.run(done_after - 50ms);
        EXPECT_EQ(calls, 0) << cycles;
        screen.run(150ms);
        EXPECT_EQ(calls, 1) << cycles;

        const Picture picture = look();
        // The lit area includes its last column, hence the 1.
        EXPECT_EQ(picture.lit_area().x2 + 1, width);
        EXPECT_EQ(lv_obj_get_child_count(summary_view_get_base(view)), segments);
        // The mask leaves the green byte, which is zero only once the white flash has gone from
        // the column.
        for (int x = 0; x < width; ++x) ASSERT_LT(picture.at(x, 3) & 0xFF00, 0x100u) << x;
        summary_view_free(view);
    }
}

TEST_F(SessionWidgets, SummaryViewFlashesNoBrighterThanTheSegmentHasRisen) {
    SummaryView* view = summary_view_alloc(screen.front());
    summary_view_set_cycles_count(view, 1);
    // Halfway up its segment's rise the flash is at its height: white at half strength.
    screen.run(500ms + 170ms);
    // The middle of the one segment that spans the display. Its own colour has no green, so green
    // tells the strength of the white flash, here about half of 0xFF.
    const uint32_t green = (look().at(35, 3) >> 8) & 0xFF;
    EXPECT_GT(green, 0x60u);
    EXPECT_LT(green, 0xC0u);
    summary_view_free(view);
}

TEST_F(SessionWidgets, PickerGoesRoundTheThemesThatWeShip) {
    const daxo::Owned<ThemePickerModel, theme_picker_model_free> model{theme_picker_model_alloc()};
    const OwnedVeskTheme theme{vesk_theme_alloc()};
    for (const char* name : {"vesk", "keep_out", "on_call"}) {
        ASSERT_TRUE(vesk_theme_read(theme, name)) << name;
        theme_picker_model_add_item(model, theme);
    }
    ThemePicker* picker = theme_picker_alloc(screen.front());
    theme_picker_set_model(picker, model);
    std::vector<uint32_t> chosen;
    // The lambda captures nothing, as the callback is a plain function, and finds the vector
    // through its context.
    theme_picker_set_callback(
        picker,
        [](uint32_t index, void* to) { static_cast<decltype(&chosen)>(to)->push_back(index); },
        &chosen);

    // From index 0, down wraps round to 2, up wraps to 0 and up again goes to 1. Ok, Back and
    // Start all report the theme in view.
    const struct {
        InputKey move, choose;
        bool is_animated;
    } steps[] = {
        {InputKeyDown, InputKeyOk, false},
        {InputKeyUp, InputKeyBack, true},  // The animation that was paused behind the image.
        {InputKeyUp, InputKeyStart, true},
    };
    for (const auto& [move, choose, is_animated] : steps) {
        screen.press(move);
        const Picture first = look();
        screen.run(300ms);
        EXPECT_EQ(look() != first, is_animated);
        screen.press(choose);
        screen.save("theme_picker_" + std::to_string(chosen.size()));
    }
    EXPECT_EQ(chosen, (std::vector<uint32_t>{2, 0, 1}));
    // By hand, so that the picker goes before the model it was given, which is released at the end
    // of the scope.
    theme_picker_free(picker);
}

}  // namespace
