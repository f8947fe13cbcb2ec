/*
 * Measures drawing through LVGL: the instructions for a full redraw of a front and a back screen,
 * and the frames sent for a screen on which nothing changes. The counted cases build their widgets
 * and share one helper, which draws once before it counts.
 */
#include "bench/kernel/figures.h"
#include "tests/unit/lib/graphics/screen.h"

namespace test::graphics {
namespace {

void count_full_redraw(Screen& screen, const std::string& name, double budget) {
    // The first draw takes the one-time work, such as layout, out of the count.
    screen.draw();
    bench::count_instructions(name, budget, [&] { screen.redraw_all(); });
}

TEST(CountedGraphics, FrontScreen) {
    Screen screen(72, 16);
    // The dearest kind of background: every pixel has to be mixed.
    files["/back.image"] =
        image_file(LV_COLOR_FORMAT_ARGB8888, 72, 16, std::vector<uint8_t>(72 * 16 * 4, 0xC0));
    // The image's alpha is 0xC0 too, 192 of 255, so it is neither opaque nor invisible.
    lv_image_set_src(lv_image_create(screen.root), "/back.image");
    lv_obj_t* text = label(screen.root, "Focus 24:59");
    lv_obj_set_style_text_font(text, &lv_font_vesk_regular_9, 0);
    lv_obj_center(text);
    count_full_redraw(screen, "graphics: front screen, image and label", 250'000);
}

TEST(CountedGraphics, BackMenu) {
    Screen screen(160, 80, LV_COLOR_FORMAT_L8);
    lv_obj_t* menu = box(screen.root, 148, 80);
    lv_obj_set_flex_flow(menu, LV_FLEX_FLOW_COLUMN);
    lv_obj_set_style_pad_all(menu, 2, 0);
    lv_obj_set_style_text_font(menu, &lv_font_vesk_regular_9, 0);
    for (const char* title :
         {"Brightness", "Sound", "Time and date", "Bluetooth", "About device"}) {
        lv_obj_t* row = box(menu, LV_PCT(100), 15);
        lv_obj_set_flex_align(row, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER);
        lv_obj_set_style_pad_hor(row, 3, 0);
        lv_obj_set_style_pad_column(row, 4, 0);
        lv_obj_set_style_radius(row, 4, 0);
        lv_obj_t* icon = lv_image_create(row);
        lv_image_set_src(icon, &I_error_back_11x11);
        // Full opacity replaces the icon's own colours with the recolour.
        lv_obj_set_style_image_recolor_opa(icon, LV_OPA_COVER, 0);
        // The title takes the row's spare width, which pushes "Auto" and ">" to the right edge.
        lv_obj_set_flex_grow(label(row, title), 1);
        label(row, "Auto");
        label(row, ">");
    }
    // Child 1 is the second row, "Sound": black on white, unlike the others.
    lv_obj_set_style_text_color(paint(lv_obj_get_child(menu, 1), 0xFFFFFF), lv_color_black(), 0);
    count_full_redraw(screen, "graphics: back menu of five rows", 1'000'000);
}

TEST(Graphics, UnchangedScreen) {
    Screen screen(72, 16);
    label(screen.root, "Focus 24:59");
    screen.draw();
    // Drops the flushes of the first draw, so that only those of the following pass are counted.
    screen.flushes.clear();
    pass(1000);
    bench::report("graphics: frames of an unchanged screen in 1 s", screen.flushes.size(), "",
                  bench::at_most(0));
}

}  // namespace
}  // namespace test::graphics
