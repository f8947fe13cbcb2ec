/*
 * Renders small LVGL scenes into an in-memory Screen and checks the pixels that come out. Some
 * tests compare them with values worked out by hand, some draw one picture by two routes that must
 * agree, and some look at which areas get flushed. Each test builds its own Screen, adds objects
 * under its root, lets it draw through draw() or pass(), and only then reads pixels or flushes.
 * The random part is Vandal, which keeps changing an object tree so that a partial redraw can be
 * compared with a full one.
 */
#include <gmock/gmock.h>

#include <random>

#include "tests/unit/harness/host_folder.h"
#include "tests/unit/lib/graphics/screen.h"

namespace test::graphics {
namespace {

using testing::ElementsAre;

// At a partial opacity the expected channels are weighted by the opacity and its complement to
// 255, then divided by 256 and rounded down. 0x64 over 0xC8 at 51 is 100 * 51 + 200 * 204 = 45900,
// which gives 179 or 0xB3, not 180. Sums and differences are clamped first: 200 + 100 becomes 255,
// and 100 - 150 becomes 0. A product is divided by 255 and rounded to the nearest, so 150 * 100
// gives 59 or 0x3B.
TEST(GraphicsRender, BlendModesGiveTheWorkedValues) {
    struct Case {
        lv_blend_mode_t mode;
        lv_opa_t opa;
        uint32_t color;  // `above` over 0xC86432
        uint32_t grey;   // its first channel over 0xC8
        // Rows that leave this out blend 0x6496C8; the white rows override it.
        uint32_t above = 0x6496C8;
    };
    for (const Case& row : {Case{LV_BLEND_MODE_NORMAL, 255, 0x6496C8, 0x64},
                            {LV_BLEND_MODE_NORMAL, 51, 0xB36D4F, 0xB3},
                            {LV_BLEND_MODE_ADDITIVE, 255, 0xFFFAFA, 0xFF},
                            {LV_BLEND_MODE_ADDITIVE, 51, 0xD28159, 0xD2},
                            {LV_BLEND_MODE_SUBTRACTIVE, 255, 0x640000, 0x64},
                            {LV_BLEND_MODE_MULTIPLY, 255, 0x4E3B27, 0x4E},
                            // White multiplies by one: opaque, it leaves what is below as it is,
                            // and at a lower opacity it is still mixed in, with its rounding.
                            {LV_BLEND_MODE_MULTIPLY, 255, 0xC86432, 0xC8, 0xFFFFFF},
                            {LV_BLEND_MODE_MULTIPLY, 51, 0xC76331, 0xC7, 0xFFFFFF},
                            {LV_BLEND_MODE_DIFFERENCE, 255, 0x643296, 0x64}}) {
        for (const auto format : {LV_COLOR_FORMAT_RGB888, LV_COLOR_FORMAT_ARGB8888,
                                  LV_COLOR_FORMAT_L8, LV_COLOR_FORMAT_AL88}) {
            Screen screen(160, 80, format);
            // The formats with fewer than three bytes a pixel hold one brightness. Their input is
            // made of greys that repeat the first channel, 0x64 * 0x010101 = 0x646464, so that no
            // weighting of red, green and blue enters the expected value.
            const bool grey = screen.pixel_size < 3;
            paint(screen.root, grey ? 0xC8C8C8 : 0xC86432);
            // The mode and the opacity are the parent's, the colour is the child's.
            lv_obj_t* parent = box(screen.root, 160, 80);
            lv_obj_set_style_blend_mode(parent, row.mode, 0);
            lv_obj_set_style_opa(parent, row.opa, 0);
            // The child is one pixel narrower than its parent, so column 159 belongs to the
            // blended parent but nothing is drawn there. It must keep the background exactly,
            // which the second check below tests for every mode, while column 158 is the last one
            // that is blended.
            paint(box(parent, 159, 80), grey ? (row.above >> 16) * 0x010101 : row.above);
            screen.draw();
            EXPECT_EQ(screen.at(158, 79), grey ? row.grey * 0x010101 : row.color) << int(row.mode);
            EXPECT_EQ(screen.at(159, 79), grey ? 0xC8C8C8U : 0xC86432U);
        }
    }
}

// An image with a blend mode that draws nothing else is blended straight onto what lies below; it
// must look as it does on a clear layer of its own, which an object that draws more still takes.
TEST(GraphicsRender, AnImageBlendedByItselfLooksAsOnALayerOfItsOwn) {
    // The values sit around the places where blending changes its behaviour: fully clear, barely
    // visible, the middle, and both sides of 253, from which an opacity counts as full cover.
    constexpr uint8_t kAlphas[] = {0, 1, 2, 51, 127, 128, 200, 252, 253, 254, 255};
    constexpr int kWidth = std::size(kAlphas), kHeight = 3;
    std::vector<uint8_t> pixels;
    for (int y = 0; y < kHeight; ++y) {
        for (const uint8_t alpha : kAlphas) {
            // The bytes of a pixel are blue, green, red, alpha. Blue goes 40, 130, 220 down the
            // rows and green falls as alpha rises, so each column has one opacity and each row a
            // different source colour.
            pixels.insert(pixels.end(), {uint8_t(40 + 90 * y), uint8_t(255 - alpha), 255, alpha});
        }
    }
    files["/blended.image"] = image_file(LV_COLOR_FORMAT_ARGB8888, kWidth, kHeight, pixels);

    for (const lv_blend_mode_t mode : {LV_BLEND_MODE_ADDITIVE, LV_BLEND_MODE_SUBTRACTIVE,
                                       LV_BLEND_MODE_MULTIPLY, LV_BLEND_MODE_DIFFERENCE}) {
        for (const auto format : {LV_COLOR_FORMAT_RGB888, LV_COLOR_FORMAT_L8}) {
            // The screen has 7 rows: the image alone takes rows 0 to 2, the group takes 3 to 6
            // with the same image in 3 to 5, and the extra green pixel is in row 6. That is why
            // row y is compared with row y + kHeight.
            Screen screen(kWidth, 2 * kHeight + 1, format);
            paint(screen.root, 0xC86432);
            const auto image = [&](lv_obj_t* parent, int32_t y) {
                lv_obj_t* obj = lv_image_create(parent);
                lv_image_set_src(obj, "/blended.image");
                lv_obj_set_y(obj, y);
                return obj;
            };
            lv_obj_set_style_blend_mode(image(screen.root, 0), mode, 0);
            // The same image in a group, beside a pixel that the group draws as well.
            lv_obj_t* group = box(screen.root, kWidth, kHeight + 1);
            lv_obj_set_y(group, kHeight);
            lv_obj_set_style_blend_mode(group, mode, 0);
            image(group, 0);
            // This second child is what keeps the group from being a lone image, so the group
            // needs a layer. It lies below the image and so doesn't touch the rows that are
            // compared.
            lv_obj_set_y(paint(box(group, 1, 1), 0x00FF00), kHeight);
            screen.draw();
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    EXPECT_EQ(screen.at(x, y), screen.at(x, y + kHeight))
                        << int(mode) << " at " << x << ", " << y << " on " << int(format);
                }
            }
        }
    }
}

// An opaque mask multiplied onto opaque pixels is read only where it is not white. Each of its
// rows must give what the same picture gives with a pixel of four bytes, which is read whole:
// runs at the clip's edges, one longer than a piece of a row, single pixels, near whites.
TEST(GraphicsRender, AMaskMultipliesOnlyWhereItIsNotWhite) {
    constexpr int kWidth = 60, kHeight = 5, kShown = 50;
    std::mt19937 random{11};
    // Picture column x appears at screen column x - 4, so columns 4 to 53 are seen. In row 1 the
    // pixels that aren't white therefore show as a run of four at the left edge of the clip and a
    // single one at the right edge.
    const auto pattern = [&](int x, int y) -> std::array<uint8_t, 3> {
        const auto any = [&] { return uint8_t(random()); };
        switch (y) {
        case 0: return {255, 255, 255};  // white throughout
        case 1:
            return x < 8 || x > 52 ? std::array{any(), any(), any()}
                                   : std::array<uint8_t, 3>{255, 255, 255};
        case 2:
            return x % 7 == 3 ? std::array<uint8_t, 3>{255, 254, 255}
                              : std::array<uint8_t, 3>{255, 255, 255};
        case 3:
            return x == 5 || x == 30 ? std::array<uint8_t, 3>{0, 0, 0}
                                     : std::array<uint8_t, 3>{255, 255, 255};
        default: return {any(), any(), 128};  // a run past a piece's length
        }
    };
    std::vector<uint8_t> packed, padded, below;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            // The pattern draws from the random generator, so it is called once per pixel and the
            // result stored in both masks. A second call would give the two files different
            // pictures.
            const auto pixel = pattern(x, y);
            packed.insert(packed.end(), pixel.begin(), pixel.end());
            // The fourth byte is padding in this format, so its zero doesn't make the pixel
            // transparent.
            padded.insert(padded.end(), {pixel[0], pixel[1], pixel[2], 0});
            below.insert(below.end(), {uint8_t(random()), uint8_t(random()), uint8_t(random())});
        }
    }
    files["/mask3.image"] = image_file(LV_COLOR_FORMAT_RGB888, kWidth, kHeight, packed);
    files["/mask4.image"] = image_file(LV_COLOR_FORMAT_XRGB8888, kWidth, kHeight, padded);
    files["/below.image"] = image_file(LV_COLOR_FORMAT_RGB888, kWidth, kHeight, below);

    for (const auto format : {LV_COLOR_FORMAT_RGB888, LV_COLOR_FORMAT_L8}) {
        std::vector<uint32_t> shown[2];
        // 0 shows the three-byte mask and 1 the four-byte one, over the same picture below.
        // Whatever the two draw must be identical; no expected colours are written down.
        for (const int stored : {0, 1}) {
            Screen screen(kShown, kHeight, format);
            const auto image = [&](const char* path) {
                lv_obj_t* obj = lv_image_create(screen.root);
                lv_image_set_src(obj, path);
                lv_obj_set_x(obj, -4);  // the clip starts inside each row
                return obj;
            };
            image("/below.image");
            lv_obj_set_style_blend_mode(image(stored ? "/mask4.image" : "/mask3.image"),
                                        LV_BLEND_MODE_MULTIPLY, 0);
            screen.draw();
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kShown; ++x) shown[stored].push_back(screen.at(x, y));
            }
        }
        EXPECT_EQ(shown[0], shown[1]) << int(format);
    }
}

// A picture of 32-bit pixels blended onto 24-bit ones is taken four pixels at a time: runs of
// transparent, opaque and translucent pixels that start and end anywhere in a group of four must
// give what each pixel's colour painted alone at its alpha gives.
TEST(GraphicsRender, APictureBlendsAsEachPixelPaintedAlone) {
    constexpr int kWidth = 27, kHeight = 4, kShown = 24, kLeft = -3;
    std::mt19937 random{7};
    // Row 0 repeats five clear and four opaque pixels, a period of nine that shifts against groups
    // of four. Row 1 is all 253 to 255, which counts as opaque, but for two clear gaps. Row 2 is
    // clear but for lone pixels of 252 and 1, the ends of the translucent range. The last row is
    // random, with clear pixels made more frequent.
    const auto alpha_at = [&](int x, int y) -> uint8_t {
        switch (y) {
        case 0: return x % 9 < 5 ? 0 : 255;  // runs across the groups of four
        case 1: return x == 6 || x == 13 ? 0 : 253 + x % 3;
        case 2: return x % 11 == 4 ? 252 : x % 11 == 7 ? 1 : 0;
        default: return uint8_t(random() % 4 == 0 ? 0 : random());
        }
    };
    std::vector<uint8_t> pixels;
    std::vector<std::array<uint8_t, 4>> colors;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::array<uint8_t, 4> color{uint8_t(random()), uint8_t(random()),
                                               uint8_t(random()), alpha_at(x, y)};
            pixels.insert(pixels.end(), color.begin(), color.end());
            colors.push_back(color);
        }
    }
    files["/picture.image"] = image_file(LV_COLOR_FORMAT_ARGB8888, kWidth, kHeight, pixels);

    std::vector<uint32_t> shown[2];
    // 0 draws the picture as an image and 1 rebuilds it from 1 by 1 boxes, which serve as the
    // reference. Both start three columns into the picture, since kLeft moves it off the left
    // edge: x = 3 lands on column 0 and x = 26 on column 23.
    for (const int alone : {0, 1}) {
        Screen screen(kShown, kHeight, LV_COLOR_FORMAT_RGB888);
        paint(screen.root, 0x3C7896);
        if (alone) {
            for (int y = 0; y < kHeight; ++y) {
                for (int x = -kLeft; x < kWidth; ++x) {
                    const auto& [blue, green, red, alpha] = colors[y * kWidth + x];
                    lv_obj_t* pixel = paint(box(screen.root, 1, 1),
                                            uint32_t(red) << 16 | green << 8 | blue, alpha);
                    lv_obj_set_pos(pixel, x + kLeft, y);
                }
            }
        } else {
            lv_obj_t* picture = lv_image_create(screen.root);
            lv_image_set_src(picture, "/picture.image");
            lv_obj_set_x(picture, kLeft);
        }
        screen.draw();
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kShown; ++x) shown[alone].push_back(screen.at(x, y));
        }
    }
    EXPECT_EQ(shown[0], shown[1]);
}

// White at opacity n over black gives 255 * n / 256 rounded down, which is n - 1: for 51, 13005 /
// 256 is 50. From 253 on the opacity is taken as full, so the result jumps from 251 to 255. The
// root isn't painted here, so these values rest on a fresh Screen being black.
TEST(GraphicsRender, WhiteAtAnOpacityOverBlackIsOneLessAndFrom253Covers) {
    struct Case {
        lv_opa_t opa;
        uint8_t shown;
    };
    for (const Case& row : {Case{1, 0},
                            {51, 50},
                            {127, 126},
                            {128, 127},
                            {252, 251},
                            {253, 255},
                            {254, 255},
                            {255, 255}}) {
        for (const auto format : {LV_COLOR_FORMAT_RGB888, LV_COLOR_FORMAT_L8}) {
            Screen screen(2, 1, format);
            paint(box(screen.root, 2, 1), 0xFFFFFF, row.opa);
            screen.draw();
            EXPECT_EQ(screen.at(0, 0), row.shown * 0x010101U) << int(row.opa);
        }
    }
}

TEST(GraphicsRender, TranslucentColoursAddUpOnAClearCanvas) {
    Screen screen(1, 1);
    lv_obj_t* canvas = lv_canvas_create(screen.root);
    lv_color32_t pixel{};
    // The canvas draws straight into this one local pixel, so the test can read the colour and its
    // alpha before anything is blended onto the screen.
    lv_canvas_set_buffer(canvas, &pixel, 1, 1, LV_COLOR_FORMAT_ARGB8888);
    lv_layer_t layer;
    lv_canvas_init_layer(canvas, &layer);
    // The area reaches far past the canvas, so both rectangles must be clipped to the single pixel
    // or they would write outside its buffer.
    const lv_area_t area{-5, -5, 5, 5};
    for (const uint32_t rgb : {0xFF0000, 0x0000FF}) {
        const lv_draw_rect_dsc_t rect{.bg_opa = 128, .bg_color = lv_color_hex(rgb)};
        lv_draw_rect(&layer, &rect, &area);
    }
    // The result is read only after this call, which carries out the drawing queued on the layer.
    lv_canvas_finish_layer(canvas, &layer);
    // Half of blue over half of red: three quarters covered, two parts blue to one part red, each
    // mixed without rounding.
    EXPECT_EQ(pixel, (lv_color32_t{169, 0, 84, 192}));
    screen.draw();
    // The stored pixel is then blended onto black at its alpha of 192: red 84 * 192 / 256 is 63 or
    // 0x3F, and blue 169 * 192 / 256 is 126 or 0x7E.
    EXPECT_EQ(screen.at(0, 0), 0x3F007EU);
}

// Every shape has its own columns of one 30 by 6 sketch, where '#' is full white, '+' something
// between and '.' black. Moving a shape or changing its size means working out the expected rows
// again.
TEST(GraphicsRender, DrawsBordersCornersGradientsLinesAndBars) {
    Screen screen(30, 6, LV_COLOR_FORMAT_L8);
    lv_obj_t* frame = box(screen.root, 6, 5);
    lv_obj_set_style_border_width(frame, 1, 0);
    lv_obj_set_style_border_color(frame, lv_color_white(), 0);
    lv_obj_set_style_border_side(frame, LV_BORDER_SIDE_FULL & ~LV_BORDER_SIDE_RIGHT, 0);

    lv_obj_t* round = box(screen.root, 8, 6);
    lv_obj_set_x(round, 7);
    lv_obj_set_style_radius(round, LV_RADIUS_CIRCLE, 0);
    lv_obj_set_style_clip_corner(round, true, 0);
    // The child is far larger than its round parent, so the circle in the sketch comes from the
    // parent's clipping alone, with '+' where an edge pixel is partly covered.
    paint(box(round, 50, 50), 0xFFFFFF);

    lv_obj_t* bar = lv_bar_create(screen.root);
    lv_obj_set_size(bar, 3, 6);
    lv_obj_set_x(bar, 16);
    lv_obj_set_style_pad_all(bar, 1, 0);
    lv_obj_set_style_bg_opa(bar, LV_OPA_COVER, LV_PART_INDICATOR);
    // The bar is taller than it is wide, so it fills upwards. Its padding leaves one column and
    // four rows, and 75 of 100 fills the lower three of them, rows 2 to 4.
    lv_bar_set_value(bar, 75, LV_ANIM_OFF);

    lv_obj_t* ramp = paint(box(screen.root, 6, 1), 0x000000);
    lv_obj_set_x(ramp, 20);
    lv_obj_set_style_bg_grad_dir(ramp, LV_GRAD_DIR_HOR, 0);
    lv_obj_set_style_bg_grad_color(ramp, lv_color_white(), 0);

    const auto underline = [](lv_event_t* event) {
        // A line two pixels wide centred on y = 4 covers rows 3 and 4, and its end at x = 28 is
        // not included.
        const lv_draw_line_dsc_t line{{20, 4}, {28, 4}, lv_color_white(), 2, LV_OPA_COVER};
        lv_draw_line(lv_event_get_layer(event), &line);
    };
    lv_obj_add_event_cb(screen.root, underline, LV_EVENT_DRAW_POST, nullptr);

    EXPECT_THAT(screen.sketch(),
                ElementsAre("######..++##++.......++++#....", "#......+######+...............",
                            "#......+######+..#............", "#......+######+..#..########..",
                            "######.+######+..#..########..", "........++##++................"));
    // The ramp runs over six pixels from 0 to 255 in steps of 51, so its third pixel is 102 or
    // 0x66.
    EXPECT_EQ(screen.at(22, 0), 0x666666U);
}

// Wider than a piece of a row, so that the ramp's colours are found for three pieces of each row.
TEST(GraphicsRender, AHorizontalRampGivesEachRowBetweenItsCornersTheSameColours) {
    Screen screen(120, 12);
    paint(screen.root, 0x0000FF);
    lv_obj_t* ramp = paint(box(screen.root, 100, 12), 0x000000);
    lv_obj_set_style_radius(ramp, 4, 0);
    lv_obj_set_style_bg_grad_dir(ramp, LV_GRAD_DIR_HOR, 0);
    lv_obj_set_style_bg_grad_color(ramp, lv_color_white(), 0);
    screen.draw();

    // From black at x = 0 to white at x = 99: 33 * 255 / 99 is 85 of 255.
    EXPECT_EQ(screen.at(33, 6), 0x555555U);
    for (int32_t x = 0; x < 100; ++x) {
        // With a radius of 4 on a height of 12, rows 4 to 7 are the ones no corner reaches.
        for (const int32_t y : {4, 5, 7}) ASSERT_EQ(screen.at(x, y), screen.at(x, 6)) << x << y;
    }
    // The corners' rows are covered in full only between the corners.
    EXPECT_EQ(screen.at(0, 0), 0x0000FFU);
    EXPECT_EQ(screen.at(50, 0), screen.at(50, 6));
    // This pixel lies on the curve of the top right corner, so it must be a mix: neither the
    // ramp's own colour nor the plain blue behind it.
    EXPECT_NE(screen.at(98, 0), screen.at(98, 6));
    EXPECT_NE(screen.at(98, 0), 0x0000FFU);
}

TEST(GraphicsRender, AnUnchangedScreenDrawsNothing) {
    Screen screen(72, 16);
    lv_obj_t* text = label(screen.root, "Same");
    lv_obj_t* dot = paint(box(screen.root, 2, 2), 0xFF0000);
    // The first drawing has to be over before the flushes are cleared, or it would be counted
    // against the changes below that set what is already set.
    pass(100);
    screen.flushes.clear();
    lv_label_set_text(text, "Same");
    paint(dot, 0xFF0000);
    pass(1000);
    EXPECT_THAT(screen.flushes, testing::IsEmpty());
    // Nothing may be left waiting either: with no change pending, the handler reports that no
    // timer is due to run at all.
    EXPECT_EQ(lv_timer_handler(), LV_NO_TIMER_READY);

    // Where it was and where it is are two areas of one frame, each flushed by itself.
    const int frames = screen.frames;
    lv_obj_set_pos(dot, 40, 5);
    pass(16);
    paint(dot, 0x00FF00);
    pass(16);
    // Areas include their last pixel, so a 2 by 2 dot at 40, 5 ends at 41, 6. The move gives the
    // first two flushes in one frame and the new colour gives the third in another, hence three
    // flushes but two frames.
    EXPECT_THAT(screen.flushes, ElementsAre(lv_area_t{0, 0, 1, 1}, lv_area_t{40, 5, 41, 6},
                                            lv_area_t{40, 5, 41, 6}));
    EXPECT_EQ(screen.frames - frames, 2);
}

TEST(GraphicsRender, ALabelRedrawsWhereItsGlyphsStandOutForTheFontItHas) {
    Screen screen(72, 32);
    lv_obj_t* text = label(screen.root, "Ab");
    // The label stands away from the edges because the expected area is not clipped to the screen,
    // while a flush can't reach beyond it.
    lv_obj_set_pos(text, 10, 12);
    const auto join = [](lv_area_t a, const lv_area_t& b) {
        return lv_area_t{std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2),
                         std::max(a.y2, b.y2)};
    };
    // The label's box grown by a quarter of its font's line.
    const auto around = [&](const lv_font_t& font) {
        const int32_t overhang = font.line_height / 4;
        lv_area_t box;
        lv_obj_get_coords(text, &box);
        return lv_area_t{box.x1 - overhang, box.y1 - overhang, box.x2 + overhang,
                         box.y2 + overhang};
    };
    // What a change redraws, and where the label's glyphs may stand before and after it.
    const auto redrawn = [&](auto change, const lv_font_t& before, const lv_font_t& after) {
        pass(100);
        screen.flushes.clear();
        // The old box must be taken before the change, since the label's coordinates are
        // overwritten by it.
        const lv_area_t was = around(before);
        change();
        pass(16);
        // Joining starts from a real flush; starting from a zero area would stretch the result to
        // the screen's corner.
        lv_area_t area = screen.flushes.at(0);
        for (const lv_area_t& each : screen.flushes) area = join(area, each);
        return std::pair(area, join(was, around(after)));
    };
    const lv_font_t& small = lv_font_vesk_regular_5;
    const lv_font_t& large = lv_font_vesk_regular_9;
    // Without a difference in overhang, the case that changes the font couldn't tell whether the
    // old or the new font was used.
    ASSERT_GT(large.line_height / 4, small.line_height / 4);
    // The list is evaluated in order and each case starts from the state the one before left, so
    // the fonts named must follow on: small until the second case, large from then on.
    for (const auto& [area, expected] : {
             redrawn([&] { lv_label_set_text(text, "Cd"); }, small, small),
             redrawn([&] { lv_obj_set_style_text_font(text, &large, LV_PART_MAIN); }, small, large),
             redrawn([&] { lv_label_set_text(text, "Ef"); }, large, large),
             redrawn([&] { lv_label_set_long_mode(text, LV_LABEL_LONG_MODE_CLIP); }, large, large),
         }) {
        EXPECT_EQ(area, expected);
    }
}

/// Makes one random change after another to a tree of objects of every kind.
class Vandal {
public:
    explicit Vandal(Screen& screen) : screen_(screen) {}

    // The tree is collected afresh for each change, because an earlier one may have deleted
    // objects and left old pointers dangling. Half the time the choice moves up to the parent,
    // which favours containers. An object without a parent is never deleted or altered and only
    // receives children. Creation stops at 25 objects, the two roots included, and the change then
    // does nothing.
    void change() {
        std::vector<lv_obj_t*> all;
        for (lv_obj_t* root : {screen_.root, lv_display_get_layer_top(screen_.display)}) {
            collect(root, all);
        }
        lv_obj_t* obj = all[pick(all.size())];
        if (obj->parent && pick(2)) obj = obj->parent;
        if (!obj->parent || pick(12) == 0) {
            if (all.size() < 25) create(obj);
        } else if (pick(30) == 0) {
            lv_obj_delete(obj);
        } else {
            (this->*std::array{&Vandal::reshape, &Vandal::restyle, &Vandal::refill}[pick(3)])(obj);
        }
    }

private:
    // The count must not be zero, as it is the divisor. The list in change() always holds at least
    // the two roots.
    int pick(size_t count) { return int(random_() % count); }
    // Both ends are included: between(-1, 3) is -1 + pick(5).
    int between(int low, int high) { return low + pick(high - low + 1); }
    lv_color_t color() { return lv_color_hex(random_()); }
    lv_opa_t opa() { return pick(2) ? LV_OPA_COVER : pick(256); }
    // One style in four is set for the focused state. It shows only while the object has that
    // state, which reshape() switches on and off.
    lv_style_selector_t selector() { return pick(4) ? LV_STATE_DEFAULT : LV_STATE_FOCUSED; }
    int32_t size() {
        return std::array{between(0, 60), LV_PCT(between(20, 120)), LV_SIZE_CONTENT}[pick(3)];
    }

    static void collect(lv_obj_t* obj, std::vector<lv_obj_t*>& all) {
        all.push_back(obj);
        for (uint32_t i = 0; i < lv_obj_get_child_count(obj); ++i)
            collect(lv_obj_get_child(obj, i), all);
    }

    void create(lv_obj_t* parent) {
        lv_obj_t* obj = std::array{lv_obj_create, lv_label_create, lv_image_create,
                                   lv_bar_create}[pick(4)](parent);
        lv_obj_set_size(obj, between(5, 50), between(5, 30));
        // Positions run from just before the parent's corner up to its far edge, so children are
        // often cut off or wholly outside it.
        lv_obj_set_pos(obj, between(-5, lv_obj_get_width(parent)),
                       between(-5, lv_obj_get_height(parent)));
        paint(obj, random_(), opa());
        lv_obj_set_style_bg_opa(obj, opa(), LV_PART_INDICATOR);
        lv_obj_set_style_bg_opa(obj, opa(), LV_PART_SCROLLBAR);
        lv_obj_set_style_width(obj, pick(2), LV_PART_SCROLLBAR);
        // Without this a new label, image or bar would have no content of its own; for a plain
        // object it does nothing.
        refill(obj);
    }

    void reshape(lv_obj_t* obj) {
        switch (pick(14)) {
        case 0: return lv_obj_set_size(obj, size(), size());
        case 1: return lv_obj_align(obj, lv_align_t(pick(10)), between(-9, 9), between(-9, 9));
        // This gives 0, 1, 8 or 9: a row or a column, each plain or reversed, and never one that
        // wraps.
        case 2: return lv_obj_set_flex_flow(obj, lv_flex_flow_t(pick(2) | pick(2) * 8));
        case 3: return lv_obj_set_style_flex_main_place(obj, lv_flex_align_t(pick(6)), 0);
        case 4: return lv_obj_set_flex_grow(obj, pick(3));
        case 5: return lv_obj_set_style_pad_all(obj, between(-1, 3), selector());
        case 6: return lv_obj_set_style_margin_all(obj, between(-2, 3), selector());
        case 7: return lv_obj_set_style_translate_y(obj, between(-3, 3), selector());
        case 8: return lv_obj_set_flag(obj, LV_OBJ_FLAG_HIDDEN, pick(4) == 0);
        case 9: return lv_obj_set_flag(obj, LV_OBJ_FLAG_FLOATING, pick(3) == 0);
        case 10: return lv_obj_scroll_by_bounded(obj, between(-9, 9), between(-9, 9), pick(2));
        case 11: return lv_obj_scroll_to_view_recursive(obj, pick(2));
        case 12: return lv_obj_move_to_index(obj, pick(3));
        default: return lv_obj_set_state(obj, LV_STATE_FOCUSED, pick(2));
        }
    }

    void restyle(lv_obj_t* obj) {
        const lv_font_t* fonts[] = {&lv_font_vesk_regular_5, &lv_font_vesk_regular_9};
        switch (pick(11)) {
        case 0: return lv_obj_set_style_bg_color(obj, color(), selector());
        case 1: return lv_obj_set_style_bg_grad_dir(obj, lv_grad_dir_t(pick(3)), selector());
        case 2: return lv_obj_set_style_radius(obj, pick(9), selector());
        case 3: return lv_obj_set_style_clip_corner(obj, pick(2), selector());
        case 4: return lv_obj_set_style_border_width(obj, pick(4), selector());
        case 5: return lv_obj_set_style_opa(obj, opa(), selector());
        case 6: return lv_obj_set_style_blend_mode(obj, lv_blend_mode_t(pick(5)), selector());
        case 7: return lv_obj_set_style_text_color(obj, color(), selector());
        case 8: return lv_obj_set_style_text_font(obj, fonts[pick(2)], selector());
        case 9: return lv_obj_set_style_text_align(obj, lv_text_align_t(pick(4)), selector());
        default: return lv_obj_set_style_text_line_space(obj, between(-3, 2), selector());
        }
    }

    void refill(lv_obj_t* obj) {
        // The texts cover an empty label, a short word, a forced line break, and a long line that
        // has colour markup to be read or shown as it is, and ends in a byte that isn't valid
        // UTF-8.
        const char* texts[] = {"", "Ag", "Two\nlines", "#FF8800 Some# longer text, to wrap \xFF"};
        if (lv_obj_check_type(obj, &lv_label_class)) {
            lv_label_set_text(obj, texts[pick(4)]);
            if (pick(2)) lv_label_set_long_mode(obj, lv_label_long_mode_t(pick(5)));
            lv_label_set_recolor(obj, pick(2));
        } else if (lv_obj_check_type(obj, &lv_image_class)) {
            lv_image_set_src(obj, pick(2) ? &I_load_error_9x9 : &I_error_back_11x11);
            lv_image_set_inner_align(obj,
                                     pick(2) ? LV_IMAGE_ALIGN_STRETCH : lv_image_align_t(pick(10)));
            lv_image_set_antialias(obj, pick(2));
        } else if (lv_obj_check_type(obj, &lv_bar_class)) {
            lv_bar_set_value(obj, pick(101), LV_ANIM_OFF);
        }
    }

    Screen& screen_;
    // The seed depends only on the pixel size, so each format gets its own sequence and a failing
    // step can be reached again. The initializer reads screen_, which must therefore stay declared
    // before this member.
    std::mt19937 random_{uint32_t(screen_.pixel_size)};
};

TEST(GraphicsRender, RedrawingTheDirtyAreasEqualsRedrawingEverything) {
    // Any line the library logs during the random changes counts as a failure, even if the pixels
    // are right.
    lv_log_register_print_cb([](lv_log_level_t, const char* line) { ADD_FAILURE() << line; });
    for (const auto format : {LV_COLOR_FORMAT_RGB888, LV_COLOR_FORMAT_L8}) {
        Screen screen(72, 32, format);
        Vandal vandal(screen);
        screen.draw();
        // The heap is measured after the first draw, so that what a first drawing sets up isn't
        // taken for a leak at the end.
        const size_t free_heap = memmgr_get_free_heap();
        int changed_frames = 0;
        for (int step = 0; step < 2500; ++step) {
            const std::vector<uint8_t> before = screen.frame;
            // Steps make one, two or three changes in turn, so that several dirty areas can meet
            // in one frame; 2500 steps make 4999 changes.
            for (int i = 0; i <= step % 3; ++i) vandal.change();
            pass(16);
            screen.draw();  // Lets an animation that has just wrapped round take its first step.
            // The frame is copied because redraw_all() draws the same screen again, and the copy
            // is what the partial redraws left.
            const std::vector<uint8_t> patched = screen.draw();
            ASSERT_TRUE(patched == screen.redraw_all()) << "step " << step;
            changed_frames += patched != before;
        }
        // This keeps the comparison meaningful: if the changes rarely altered a pixel, the check
        // above would pass without testing much.
        EXPECT_GT(changed_frames, 1000);

        lv_obj_clean(screen.root);
        lv_obj_clean(lv_display_get_layer_top(screen.display));
        // What stays is the room in the two lists of children, and the animations' timer.
        EXPECT_NEAR(memmgr_get_free_heap(), free_heap, 700);
    }
}

TEST(GraphicsRender, AScannerReadsTheQrCode) {
    for (const auto& [side, text] :
         {std::pair<int, std::string>{66, "https://example.com/help/set-up"},
          {72, "WIFI:T:WPA;S:Workshop;P:" + std::string(20, 'x') + ";;"}}) {
        Screen screen(160, 80, LV_COLOR_FORMAT_L8);
        // The white root gives the code the light margin a scanner needs: a side of 66 centred in
        // 80 rows leaves 7 pixels above and below, and 72 leaves 4.
        paint(screen.root, 0xFFFFFF);
        lv_obj_t* code = lv_qrcode_create(screen.root);
        lv_obj_center(code);
        lv_qrcode_set_size(code, side);
        const std::string too_long(1200, 'x');
        // A text that doesn't fit must be refused, and the same object must still take a valid one
        // right after.
        EXPECT_EQ(lv_qrcode_update(code, too_long.data(), too_long.size()), LV_RESULT_INVALID);
        ASSERT_EQ(lv_qrcode_update(code, text.data(), text.size()), LV_RESULT_OK);

        HostFolder folder;
        folder.write("code.ppm", screen.portable_pixmap());
        // The picture is enlarged four times, 160 by 80 to 640 by 320, with filter 0, which is
        // nearest neighbour and keeps the modules' edges sharp. The host needs Python with Pillow,
        // and zbarimg, which prints the bare text and a newline.
        EXPECT_EQ(folder.run("/usr/bin/python3 -c \"from PIL import Image;"
                             "Image.open('code.ppm').resize((640, 320), 0).save('code.png')\";"
                             "zbarimg --quiet --raw --nodbus code.png"),
                  text + "\n");
    }
}

}  // namespace
}  // namespace test::graphics
