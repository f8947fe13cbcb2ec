/*
 * Builds the plain widgets on simulated displays and checks their layout, their pixels and their
 * text. Coordinates are read after a forced layout, and pixels from a picture taken by the
 * screen's look call. Clock tests set the real-time clock first and then let the screen run. The
 * last test puts the views together on both displays and compares the free heap after two
 * identical rounds.
 */
#include "applications/services/font_registry/font_registry.h"
#include "applications/services/gui/modules/canvas.h"
#include "applications/services/gui/modules/countdown.h"
#include "applications/services/gui/modules/flex_box.h"
#include "applications/services/gui/modules/flex_layout.h"
#include "applications/services/gui/modules/image.h"
#include "applications/services/gui/modules/label.h"
#include "applications/services/gui/modules/progress_bar.h"
#include "applications/services/gui/modules/qr_code.h"
#include "applications/services/gui/modules/title_card.h"
#include "lib/lvgl_addons/extensions.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"
#include "tests/unit/harness/screen.h"
#include "tests/unit/harness/volumes.h"

namespace {

using test::Picture;
using test::Screen;

constexpr auto kFront = GuiDisplayIdFront;
constexpr auto kBack = GuiDisplayIdBack;
constexpr Color kWhite = color_hex_to_rgb(0xFFFFFF);
constexpr Color kRed = color_hex_to_rgb(0xFF0000);

// Gives the LVGL object inside a view, relying on the view creating it as its first child.
lv_obj_t* inner(Widget* view) {
    return lv_obj_get_child(view, 0);
}

// LVGL puts layout off until it is needed, so without the update the coordinates could still be
// those from before the last change.
lv_area_t place(Widget* widget) {
    lv_obj_update_layout(widget);
    return widget->coords;
}

/// An ".image" file of one grey pixel.
std::string grey_pixel_file(char grey) {
    // The length is passed because the bytes contain zeros, and a string made from the bare
    // literal would end at the first of them.
    return std::string("\x19\x06\0\0\1\0\1\0\1\0\0\0", 12) + grey;
}

TEST(BasicViews, LabelIsWhiteInEachDisplaysFont) {
    Screen screen;
    for (const GuiDisplayId display : kGuiDisplays) {
        label_set_text_fmt(label_alloc(screen.root(display)), "%c%s", 'H', "I");
    }
    const lv_area_t front = screen.look(kFront).lit_area();
    const lv_area_t back = screen.look(kBack).lit_area();
    // Only lit pixels are measured, so 5 and 9 are the heights of the capitals in the two fonts,
    // not of the label widgets.
    EXPECT_EQ(lv_area_get_height(&front), 5);
    EXPECT_EQ(lv_area_get_height(&back), 9);
    EXPECT_EQ(screen.look(kFront).at(front.x1, front.y1), 0xFFFFFF);
    EXPECT_EQ(screen.look(kBack).at(back.x1, back.y1), 0xFFFFFF);
}

TEST(BasicViews, LabelWrapsAndScrollsWithinAGivenWidth) {
    Screen screen;
    Label* label = label_alloc(screen.back());
    Widget* base = label_get_base(label);
    label_set_text(label, "one two three");
    const lv_area_t line = place(base);

    widget_set_width(base, 40);
    EXPECT_GT(place(base).y2, line.y2);
    // Limiting the label to one line brings back the height of the unwrapped text, though the
    // width is still too small for it.
    lv_label_ext_set_max_lines(inner(base), 1);
    EXPECT_EQ(place(base).y2, line.y2);

    label_set_long_content_anim_start_delay(label, 1000);
    label_set_long_content_mode(label, LabelLongContentModeScrollCircular);
    // The speed is in pixels a minute: 600 makes ten a second.
    label_set_long_content_anim_speed(label, 600);
    const Picture start = screen.look(kBack);
    screen.run(950ms);
    EXPECT_EQ(screen.look(kBack), start);
    screen.run(1s);  // At ten pixels a second, into the tenth.
    // Of the 1950 ms, 1000 are the delay. The other 950 move the text 9.5 pixels, shown as ten:
    // columns 0 to 29 now hold what 10 to 39 held at the start.
    EXPECT_EQ(screen.look(kBack).art({0, 0, 29, line.y2}), start.art({10, 0, 39, line.y2}));

    // Returning to the content's width must undo the narrowing completely, even with scrolling
    // still set.
    widget_set_width_content(base);
    EXPECT_EQ(place(base), line);
}

TEST(BasicViews, CanvasDrawsAndClearsAnywhereOnTheScreen) {
    Screen screen;
    Canvas* canvas = canvas_alloc(screen.front(), 9, 4);
    widget_set_pos(canvas_get_base(canvas), 20, 5);
    canvas_fill(canvas);
    EXPECT_EQ(screen.look(kFront).lit_area(), (lv_area_t{20, 5, 28, 8}));

    canvas_draw_begin(canvas);
    canvas_clear(canvas);
    canvas_draw_line(canvas, 0, 0, 3, 1);
    // The line starts below the four-row canvas at y = 9, and only its end at (0, 3) is seen. The
    // pixel at x = 9 is just past the last column, 8, and must be dropped without harm.
    canvas_draw_line(canvas, 0, 9, 0, 3);
    canvas_draw_pixel(canvas, 9, 0, kWhite);
    canvas_draw_pixel(canvas, 1, 3, kRed);
    // Drawing sections nest, so this second begin needs an end of its own. Both ends come before
    // the picture is read, and a third one aborts.
    canvas_draw_begin(canvas);
    canvas_draw_rect(canvas, 6, 0, 3, 3, false);
    canvas_set_fill_color(canvas, kRed);
    // With no outline, the filled rectangle consists of its red 2 x 2 inside alone, while the
    // unfilled one before it keeps a dark centre.
    canvas_set_line_width(canvas, 0);
    canvas_draw_rect(canvas, 3, 2, 2, 2, true);
    canvas_draw_end(canvas);
    canvas_draw_end(canvas);
    EXPECT_EQ(screen.look(kFront).art({20, 5, 28, 8}), "##....###\n"
                                                       "..##..#.#\n"
                                                       "...++.###\n"
                                                       "#+.++....\n");
    EXPECT_EQ(screen.look(kFront).at(21, 8), 0xFF0000);
    EXPECT_DEATH(canvas_draw_end(canvas), "CRASH");
}

TEST(BasicViews, CountdownFormatsAnyDistance) {
    Screen screen;
    const auto text_for = [&](time_t time, CountdownDirection direction, CountdownShowHour hours) {
        Countdown* countdown = countdown_alloc(screen.front());
        countdown_begin(countdown, time, direction, hours);
        return std::string(lv_label_get_text(inner(countdown_get_base(countdown))));
    };
    // The clock is set to a fixed time, and all the distances are counted from the timestamp read
    // back from it.
    const DateTimeMs start = datetime_timestamp_ms_to_datetime(1'800'000'000'000);
    ASSERT_TRUE(daxo_hal_rtc_set_datetime(&start));
    const time_t now = daxo_hal_rtc_get_timestamp();
    constexpr auto kLeft = CountdownDirectionTimeLeft, kSince = CountdownDirectionTimeSince;
    constexpr auto kAlways = CountdownShowHourAlways, kIfAny = CountdownShowHourWhenNonZero;

    EXPECT_EQ(text_for(now + 3599, kLeft, kIfAny), "59:59");
    EXPECT_EQ(text_for(now + 3600, kLeft, kIfAny), "01:00:00");
    // Hours run on past a day instead of wrapping at 24.
    EXPECT_EQ(text_for(now + 61 * 3600, kLeft, kIfAny), "61:00:00");
    EXPECT_EQ(text_for(now - 75, kSince, kAlways), "00:01:15");
    // A target already passed leaves zero time, not a negative one.
    EXPECT_EQ(text_for(now - 75, kLeft, kIfAny), "00:00");
    EXPECT_EQ(text_for(INT64_MIN, kLeft, kAlways), "00:00:00");
    // The true distance from INT64_MIN to now does not fit into 64 bits, so it is held at
    // INT64_MAX seconds. That is 2562047788015215 hours and 1807 seconds, shown as 30:07.
    EXPECT_EQ(text_for(INT64_MIN, kSince, kAlways), "2562047788015215:30:07");
}

TEST(BasicViews, CountdownCallsBackEverySecondAtZeroUntilStopped) {
    Screen screen;
    const DateTimeMs start = datetime_timestamp_ms_to_datetime(1'800'000'000'000);
    ASSERT_TRUE(daxo_hal_rtc_set_datetime(&start));
    int calls = 0;
    Countdown* countdown = countdown_alloc(screen.front());
    countdown_set_callback(
        countdown, [](void* count) { ++*static_cast<int*>(count); }, &calls);
    // The target lies 2 s ahead. Nothing has been called at 1.5 s, and by 4.5 s the calls of
    // seconds 2, 3 and 4 have come. The checks sit at half seconds so that a small delay can't
    // change the count.
    countdown_begin(countdown, 1'800'000'002, CountdownDirectionTimeLeft, CountdownShowHourAlways);

    screen.run(1500ms);
    EXPECT_EQ(calls, 0);
    screen.run(3s);
    EXPECT_EQ(calls, 3);
    countdown_stop(countdown);
    screen.run(3s);
    EXPECT_EQ(calls, 3);
}

TEST(BasicViews, FlexLayoutStretchesAndGrowsOnlyItsOwnChildren) {
    Screen screen;
    FlexLayout* row = flex_layout_alloc(screen.front(), FlexLayoutTypeRow);
    flex_layout_set_spacing(row, 2);
    FlexBox* column = flex_box_alloc(flex_layout_get_base(row));
    flex_box_set_flow(column, FlexBoxFlowColumn);
    flex_box_set_spacing(column, 1);
    flex_box_set_align(column, FlexBoxAlignStart, FlexBoxAlignEnd);
    Widget* wide = canvas_get_base(canvas_alloc(flex_box_get_base(column), 10, 3));
    Widget* narrow = canvas_get_base(canvas_alloc(flex_box_get_base(column), 4, 3));
    Widget* label = label_get_base(label_alloc(flex_layout_get_base(row)));
    flex_layout_set_child_widget_grow(row, label, 1);
    // The canvas is a child of the column, not of the row, so this request must have no effect and
    // it stays ten pixels wide.
    flex_layout_set_child_widget_grow(row, wide, 1);

    EXPECT_EQ(place(wide), (lv_area_t{0, 0, 9, 2}));
    // Aligned to the end across the column, the four-pixel canvas spans x 6 to 9. It starts at y =
    // 3 + 1 = 4, below the first canvas and the spacing.
    EXPECT_EQ(place(narrow), (lv_area_t{6, 4, 9, 6}));
    // The label starts at 10 + 2 = 12, grows to the right edge at 71 and is stretched over the
    // full 16 rows.
    EXPECT_EQ(place(label), (lv_area_t{12, 0, 71, 15}));
    EXPECT_EQ(inner(label)->coords, label->coords);
}

TEST(BasicViews, ImageShowsFilesRawPixelsOrTheErrorMark) {
    Screen screen;
    Image* image = image_alloc(screen.front());
    // The sources are a file that does not exist yet, an empty path, and a one-character path
    // equal to the first byte of an image file. Each must fail and show the 9 x 9 error mark.
    for (const char* path : {"/ext/dot.image", "", "\x19"}) {
        EXPECT_FALSE(image_set_source(image, path));
        EXPECT_EQ(screen.look(kFront).lit_area(), (lv_area_t{0, 0, 8, 8}));
    }

    test::write_file("/ext/dot.image", grey_pixel_file(0x40));
    EXPECT_TRUE(image_set_source(image, "/ext/dot.image"));
    EXPECT_EQ(screen.look(kFront).at(0, 0), 0x404040);
    // The picture on the screen stays as it was when the file changes, and only a load that
    // bypasses the cache brings in the new grey.
    test::write_file("/ext/dot.image", grey_pixel_file(0x70));
    EXPECT_EQ(screen.look(kFront).at(0, 0), 0x404040);
    EXPECT_TRUE(image_set_source_no_cache(image, "/ext/dot.image"));
    EXPECT_EQ(screen.look(kFront).at(0, 0), 0x707070);

    std::vector<uint8_t> pixels{1, 2, 3, 4, 5, 6};
    image_set_source_raw(image, ImageColorFormatBGR888, 1, 2, pixels.data(), 6);
    // Clearing the caller's buffer must not change the image, which proves that it keeps its own
    // copy. The second pixel's bytes 4, 5, 6 are blue, green and red, hence 0x060504.
    pixels.assign(6, 0);
    EXPECT_EQ(screen.look(kFront).at(0, 1), 0x060504);
    // Two pixels of two bytes need 4 bytes, so a size of 6 does not match and aborts.
    EXPECT_DEATH(image_set_source_raw(image, ImageColorFormatLA88, 1, 2, pixels.data(), 6),
                 "CRASH");
}

TEST(BasicViews, ProgressBarLooksDifferentOnEachDisplay) {
    Screen screen;
    ProgressBar* front = progress_bar_alloc(screen.front());
    EXPECT_EQ(screen.look(kFront).at(0, 8), 0x333333);
    progress_bar_set_value(front, 50);
    progress_bar_set_value(progress_bar_alloc(screen.back()), 50);

    const Picture matrix = screen.look(kFront), oled = screen.look(kBack);
    EXPECT_EQ(matrix.at(0, 8), 0x104224);
    // Half of 72 columns is 36, so column 35 is the last filled one and 36 shows the track. The
    // shift binds tighter than the mask, so this compares the green channel alone, which rises
    // along the bar from 0x42.
    EXPECT_NEAR(matrix.at(35, 8) >> 8 & 0xFF, 0xA3, 4);
    EXPECT_EQ(matrix.at(36, 8), 0x333333);
    EXPECT_EQ(oled.art({73, 40, 74, 40}) + oled.art({0, 0, 0, 0}), "#+\n.\n");
}

void add_every_view(Widget* parent) {
    TitleCard* card = title_card_alloc(parent);
    title_card_set_icon(card, "/ext/apps_assets/shared/images/checkmark_back_11x11.image");
    title_card_set_title(card, "Title");

    FlexBox* box = flex_box_alloc(parent);
    Widget* row = flex_box_get_base(box);
    flex_box_set_flow(box, FlexBoxFlowRow);
    flex_box_set_spacing(box, 2);
    Label* label = label_alloc(row);
    label_set_font(label, kFontBold7);
    label_set_inline_text_color_formatting(label, true);
    label_set_text(label, "A#FF8800 b#");
    Countdown* countdown = countdown_alloc(row);
    countdown_set_text_font(countdown, kFontRegular7);
    countdown_set_text_color(countdown, kRed);
    // A target of 0 is long past, so the text stands at zero and does not change between pictures.
    countdown_begin(countdown, 0, CountdownDirectionTimeLeft, CountdownShowHourWhenNonZero);
    const uint8_t greys[] = {255, 64, 64, 255};
    image_set_source_raw(image_alloc(row), ImageColorFormatL8, 2, 2, greys, 4);
    canvas_fill(canvas_alloc(row, 4, 4));
    ProgressBar* bar = progress_bar_alloc(row);
    widget_set_size(progress_bar_get_base(bar), 20, 6);
    progress_bar_set_value(bar, 60);

    QRCode* code = qr_code_alloc(parent);
    qr_code_set_size(code, 25);
    qr_code_set_data(code, "https://example.com");
    widget_set_align(qr_code_get_base(code), AlignBottomRight);
    // With its border the code takes 25 + 2 x 4 = 33 pixels, more than the 16 rows of the front
    // display, so it is visible on the back one only.
    widget_set_visible(qr_code_get_base(code), gui_get_display_id(parent) == kBack);
}

TEST(BasicViews, FreeingTheParentGivesEverythingBack) {
    Screen screen;
    const auto show_and_free = [&] {
        Widget* windows[] = {widget_alloc(screen.front()), widget_alloc(screen.back())};
        for (Widget* window : windows) add_every_view(window);
        // The QR code's card has four pixels of white around the symbol.
        EXPECT_TRUE(screen.wait_until([&] {
            // The code may appear some time after its data is set, so this waits for the four lit
            // border pixels and the dark edge of the symbol next to them.
            return screen.look(kBack).art({114, 54, 120, 54}) == ".####.#\n";
        }));
        screen.save("basic_views");
        for (Widget* window : windows) widget_free(window);
        screen.run(200ms);
        return memmgr_get_free_heap();
    };
    // The power service's use of the heap changes as USB PD comes up, some 1.3 s after the start.
    ASSERT_TRUE(test::wait_for_console("PD Capabilities"));
    // The first round loads what stays cached, such as fonts, and so gives the baseline. Any heap
    // missing after the second round was not given back by freeing the parents.
    const size_t with_warm_caches = show_and_free();
    EXPECT_EQ(show_and_free(), with_warm_caches);
}

}  // namespace
