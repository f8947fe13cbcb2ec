/*
 * Tests what the front display shows during a run, from the time label and the indicator beside it
 * to the pause overlay, the progress bars and the counter. Each case builds its widgets on the
 * fixture's simulated screen, moves time with screen.run() and then reads single pixels, bar
 * widths or whole pictures. Waits within a case add up, and most are placed a little before or
 * after the end of an animation.
 */
#include "applications/main/vesk/widgets/pause_overlay.h"
#include "applications/main/vesk/widgets/progress_counter.h"
#include "applications/main/vesk/widgets/progress_view.h"
#include "applications/main/vesk/widgets/timer_indicator.h"
#include "applications/main/vesk/widgets/timer_label.h"
#include "tests/unit/applications/services/gui/samples.h"
#include "tests/unit/harness/screen.h"

namespace {

using namespace test;

// Joins two literals at compile time, so name must be a string literal itself.
#define ART(name) "/ext/apps_assets/vesk/" name

// The progress picture slides from -38 to 0. It is 41 wide, so 3 columns show at the start, 41 -
// 19 = 22 halfway and all of them at the end.
constexpr TimerIndicatorPreset kWork{
    {ART("animations/particles_vesk_41x16.anim")},
    {ART("animations/progress_vesk_41x16.anim"), ART("images/indicator_mask_41x16.image"),
     TimerIndicatorProgressDirectionHorizontal, -38, 0},
    {ART("images/indicator_vesk_41x16.image")},
};
// Slides down from -6 to 16. The picture is 22 high, so it covers all 16 rows at first and has
// left them at the end.
constexpr TimerIndicatorPreset kRest{
    {ART("animations/particles_rest_41x16.anim")},
    {ART("animations/progress_rest_41x22.anim"), ART("images/indicator_mask_41x16.image"),
     TimerIndicatorProgressDirectionVertical, -6, 16},
    {ART("images/indicator_rest_41x16.image")},
};
constexpr TimerIndicatorPreset kWide{{ART("animations/indicator_vesk_72x16.anim")}};
// The transition lasts 666 ms, which the waits of 600 and 720 ms below enclose.
constexpr TimerIndicatorTransition kNarrowing{
    ART("animations/indicator_vesk_transition_72x16.anim"), 666};

constexpr uint32_t kGrey = 0x656C6F;

uint32_t red(uint32_t color) {
    return color >> 16;
}

uint32_t green(uint32_t color) {
    return color >> 8 & 0xFF;
}

struct TimerWidgets : testing::Test {
    Picture look() { return screen.look(GuiDisplayIdFront); }

    TimerLabel* add_label() {
        TimerLabel* label = timer_label_alloc(screen.front());
        widget_set_align(timer_label_get_base(label), AlignTopRight);
        return label;
    }

    /// The colour of the first thing that is lit, which with the label alone is its text's.
    uint32_t ink() {
        const Picture picture = look();
        const lv_area_t lit = picture.lit_area();
        // The leftmost lit column may belong to a lower row, so this goes right along the top row
        // until it meets a lit pixel. Something must be lit.
        int x = lit.x1;
        while (picture.at(x, lit.y1) == 0) ++x;
        return picture.at(x, lit.y1);
    }

    /// Each bar as its width and 'w' for work, 'r' for rest or '-' for grey.
    std::string bars() {
        const Picture picture = look();
        std::string text;
        // Goes one column past the picture, so that a bar which touches the right edge is closed
        // and counted too.
        for (int x = 0, width = 0; x <= picture.width(); ++x) {
            if (x < picture.width() && picture.at(x, 1) != 0) {
                ++width;
            } else if (width > 0) {
                // The middle of the bar, away from its edges: one of 31 columns that ended at
                // column 30 is read at 30 - 15 = 15.
                const uint32_t color = picture.at(x - 1 - width / 2, 1);
                // Rest has next to no red and work little green; the grey has plenty of both.
                const char kind = red(color) < 8 ? 'r' : green(color) < 48 ? 'w' : '-';
                text += std::to_string(std::exchange(width, 0)) + kind + ' ';
            }
        }
        return text;
    }

    Screen screen;
};

TEST_F(TimerWidgets, LabelFitsEveryTimeBesideTheBadge) {
    TimerLabel* label = add_label();
    // Either side of each change of format: from 3600 s on the label shows hours and minutes, with
    // the seconds as a text of their own.
    const std::pair<uint32_t, const char*> cases[] = {
        {59, "00:59|LEFT"},      {3599, "59:59|LEFT"},     {3600, "1:00|00|LEFT"},
        {35999, "9:59|59|LEFT"}, {36000, "10:00|00|LEFT"}, {86400, "24:00|00|LEFT"},
        {20 * 60, "20:00|LEFT"},
    };
    for (const auto& [time_s, texts] : cases) {
        timer_label_set_time(label, time_s);
        EXPECT_EQ(texts_in(screen.front()), texts);
        const lv_area_t lit = look().lit_area();
        // The indicator takes columns 0 to 40 and one column stays free, so every time must begin
        // at 42, however long it is.
        EXPECT_EQ(std::tuple(lit.x1, lit.y1, lit.y2), std::tuple(42, 1, 14)) << texts;
        // The last column of the text is the gap after its last glyph.
        EXPECT_LE(lv_obj_get_scroll_right(timer_label_get_base(label)), 1) << texts;
        screen.save("timer_label_" + std::to_string(time_s));
    }
}

TEST_F(TimerWidgets, LabelFadesAtFourBlinksBelowAndIsWhiteWhenTimeIsAdded) {
    TimerLabel* label = add_label();
    const TimerLabelPreset preset{{color_hex_to_rgb(0xFF0000), color_hex_to_rgb(0x0000FF)}};
    timer_label_set_preset(label, &preset);

    // At 4 the text fades from white to red within a second, so halfway its green is about 128 of
    // 255.
    timer_label_set_time(label, 4);
    screen.run(500ms);
    EXPECT_NEAR(green(ink()), 128, 12);
    screen.run(550ms);
    EXPECT_EQ(ink(), 0xFF0000u);

    // Below 4 it blinks instead: nearly dark after a third of a second and red again by the end of
    // it.
    timer_label_set_time(label, 3);
    screen.run(340ms);
    EXPECT_LT(red(ink()), 24u);
    screen.run(700ms);
    EXPECT_EQ(ink(), 0xFF0000u);

    timer_label_set_time(label, 2);
    screen.run(100ms);
    // Comes 100 ms into a blink, which must give way to the white for added time.
    timer_label_set_time(label, 302);
    screen.run(500ms);
    EXPECT_EQ(ink(), 0xFFFFFFu);
}

TEST_F(TimerWidgets, LabelComesAndGoesWithItsBackdrop) {
    widget_set_background_color(screen.front(), color_hex_to_rgb(0x0000FF));
    const Picture bare = look();
    TimerLabel* label = add_label();
    timer_label_set_time(label, 1200);
    timer_label_enable_background(label, true);
    const Picture shown = look();
    // The backdrop has a soft left edge: clear at column 31, about half at 37 and solid black at
    // 43.
    EXPECT_EQ(shown.at(31, 0), 0x0000FFu);
    EXPECT_NEAR(shown.at(37, 0), 0x80, 24);
    EXPECT_EQ(shown.at(43, 0), 0u);

    timer_label_hide(label, true);
    screen.run(700ms);
    EXPECT_EQ(look(), bare);
    timer_label_show(label, true);
    screen.run(700ms);
    EXPECT_EQ(look(), shown);

    // A change without animation is not undone by one that is still running.
    timer_label_hide(label, true);
    screen.run(100ms);
    timer_label_show(label, false);
    EXPECT_EQ(look(), shown);
    screen.run(700ms);
    EXPECT_EQ(look(), shown);
}

TEST_F(TimerWidgets, IndicatorFillsForWorkAndDrainsForRest) {
    TimerIndicator* indicator = timer_indicator_alloc(screen.front());
    // Walks from one pixel in steps of (dx, dy) until it leaves the 41 by 16 area and counts those
    // that pass as filled.
    const auto count = [&](int x, int y, int dx, int dy, auto is_filled) {
        const Picture picture = look();
        int filled = 0;
        for (; x < 41 && y < 16; x += dx, y += dy) filled += is_filled(picture.at(x, y));
        return filled;
    };

    timer_indicator_set_preset(indicator, &kWork, nullptr);
    for (const auto& [progress, columns] : {std::pair{0.0f, 3}, {0.5f, 22}, {1.0f, 40}}) {
        timer_indicator_set_progress(indicator, progress);
        EXPECT_NEAR(count(0, 2, 1, 0, [](uint32_t c) { return red(c) > 0xD0; }), columns, 1);
        EXPECT_EQ(look().at(0, 0), 0u) << "the mask rounds the corner";
    }

    timer_indicator_set_preset(indicator, &kRest, nullptr);
    for (const auto& [progress, rows] : {std::pair{0.0f, 16}, {0.5f, 8}, {1.0f, 0}}) {
        timer_indicator_set_progress(indicator, progress);
        EXPECT_NEAR(count(2, 0, 0, 1, [](uint32_t c) { return green(c) > 0x68; }), rows, 2);
    }
}

TEST_F(TimerWidgets, IndicatorShowsThePresetAfterTheTransitionOrInPlaceOfAMissingOne) {
    TimerIndicator* indicator = timer_indicator_alloc(screen.front());
    const auto width = [&] {
        // look() comes first so that the screen is drawn and laid out before the width is read.
        return look(), widget_get_width(timer_indicator_get_base(indicator));
    };

    timer_indicator_set_preset(indicator, &kWork, &kNarrowing);
    timer_indicator_set_progress(indicator, 0.5f);
    screen.run(600ms);
    EXPECT_EQ(width(), 72);
    screen.run(120ms);
    EXPECT_EQ(width(), 41);

    const TimerIndicatorTransition missing{"/ext/nosuch.anim", 666};
    // No file, so no wait either: the new preset has to show without any time passing.
    timer_indicator_set_preset(indicator, &kWide, &missing);
    EXPECT_EQ(width(), 72);
}

TEST_F(TimerWidgets, PauseFreezesAndDimsTheScreenUntilItHasFadedOut) {
    widget_set_background_color(screen.front(), color_hex_to_rgb(0xFF0000));
    PauseOverlay* overlay = pause_overlay_alloc(screen.front());
    EXPECT_EQ(look().at(5, 8), 0xFF0000u);

    pause_overlay_show(overlay, true);
    // Changed beneath the overlay. The picture must stay the red one from before, dimmed to 0x5F,
    // with no green in it.
    widget_set_background_color(screen.front(), color_hex_to_rgb(0x00FF00));
    screen.run(600ms);
    EXPECT_EQ(look().at(5, 8), 0x5F0000u);
    EXPECT_EQ(texts_in(screen.front()), "PAUSED");

    pause_overlay_show(overlay, false);
    screen.run(100ms);
    pause_overlay_show(overlay, true);  // The fade must not go on to hide it.
    screen.run(600ms);
    EXPECT_EQ(texts_in(screen.front()), "PAUSED");

    pause_overlay_show(overlay, false);
    screen.run(250ms);
    // Once the overlay has gone, the live screen with its changed colour is back.
    EXPECT_EQ(look(), Picture(72, 16, 0x00FF00));
}

TEST_F(TimerWidgets, ProgressViewColoursThePastAndScrollsALongRun) {
    // Work and rest are counted alike in ended, and cycles give 2 * cycles - 1 bars: two cycles
    // are 31 + 8 + 31 columns with two gaps, 72 in all.
    const struct {
        uint32_t ended, cycles;
        const char *at_first, *in_the_end;
    } cases[] = {
        {0, 1, "72- ", "72w "},
        {1, 2, "31w 8- 31- ", "31w 8r 31- "},
        {2, 4, "12w 6r 12- 6- 12- 6- 12- ", "12w 6r 12w 6- 12- 6- 12- "},
        {10, 8, "6w 3r 6w 3r 6w 3r 6w 3r 6w 3r 6- 3- 6- ",
         "6w 3r 6w 3r 6w 3r 6w 3r 6w 3- 6- 3- 6- "},
    };
    for (const auto& [ended, cycles, at_first, in_the_end] : cases) {
        ProgressView* view = progress_view_alloc(screen.front());
        progress_view_set_progress(view, ended, cycles, false);
        screen.run(550ms);
        EXPECT_EQ(bars(), at_first);
        screen.run(900ms);
        EXPECT_EQ(bars(), in_the_end);
        progress_view_free(view);
    }
}

TEST_F(TimerWidgets, ProgressViewBlinksThePhaseThatWaits) {
    progress_view_set_progress(progress_view_alloc(screen.front()), 0, 2, true);
    EXPECT_NEAR(red(look().at(10, 1)), 0x67, 12);
    // Looks at 0.9, 1.5, 3 and 3.5 s. The rest bar at column 35 changes between grey and green,
    // while the work after it, at column 60, stays grey.
    for (const auto& [wait, color] :
         {std::pair{900ms, kGrey}, {600ms, 0x00FB91u}, {1500ms, kGrey}, {500ms, 0x00FB91u}}) {
        screen.run(wait);
        EXPECT_NEAR(green(look().at(35, 1)), green(color), 6);
        EXPECT_EQ(look().at(60, 1), kGrey);
    }
}

TEST_F(TimerWidgets, CounterRollsFromTheNumberBefore) {
    // A fresh counter for each look, so that the time runs from the start of its roll. It is freed
    // only after the picture is taken, which leaves the screen empty for the next.
    const auto counter_at = [&](uint32_t done, daxo::Milliseconds time) {
        ProgressCounter* counter = progress_counter_alloc(screen.front());
        progress_counter_set_values(counter, done, 4);
        screen.run(time);
        const Picture picture = look();
        progress_counter_free(counter);
        return picture.art({0, 0, 15, 15});
    };
    // After 450 ms a counter set to 3 still looks like one that has come to rest at 2.
    EXPECT_EQ(counter_at(3, 450ms), counter_at(2, 1000ms));
    EXPECT_NE(counter_at(3, 450ms), counter_at(3, 1000ms));
}

}  // namespace
