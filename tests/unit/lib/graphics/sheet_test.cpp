// Draws the contact sheet of docs/graphics.md.

#include <filesystem>

#include "tests/unit/harness/host_folder.h"
#include "tests/unit/lib/graphics/screen.h"

namespace test::graphics {
namespace {

constexpr uint32_t kRed = 0xFF4040, kGreen = 0x16A34A, kBlue = 0x3C8CFF, kAmber = 0xFFB000;
// The tile builders below use sizes in pixels chosen to fit 72 by 24; changing the tile means
// going through them too.
constexpr int kTileWidth = 72, kTileHeight = 24, kColumns = 5;
constexpr char kSentence[] = "Focus on one thing at a time, then rest for a while.";

// Without a direction the background would stay plain in the first colour, since the default is no
// gradient.
lv_obj_t* gradient(lv_obj_t* obj, uint32_t from, uint32_t to, lv_grad_dir_t dir) {
    lv_obj_set_style_bg_grad_color(paint(obj, from), lv_color_hex(to), 0);
    lv_obj_set_style_bg_grad_dir(obj, dir, 0);
    return obj;
}

// Setting the alignment also turns on the flex layout, which flows in a row by default. Repeating
// the call on the same tile sets the same styles again, so the builders can call it inside their
// loops.
lv_obj_t* row(lv_obj_t* tile, lv_flex_align_t main = LV_FLEX_ALIGN_SPACE_EVENLY) {
    lv_obj_set_flex_align(tile, main, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER);
    return tile;
}

// The variants are template arguments so that each instance is a plain function that fits the
// table of tiles.
template <lv_flex_align_t main, int grow = 0>
void flex(lv_obj_t* tile) {
    lv_obj_set_style_pad_all(row(tile, main), 2, 0);
    lv_obj_set_style_pad_column(tile, 2, 0);
    paint(box(tile, 10, 18), kRed);
    // With grow 0 the box keeps its width of 14. With grow 1 it takes the free space: 72 less 4 of
    // padding and 4 of gaps leaves 64, and the other two boxes use 18, so it becomes 46 wide if
    // the tile has no border.
    lv_obj_set_flex_grow(paint(box(tile, 14, 12), kGreen), grow);
    paint(box(tile, 8, 6), kBlue);
}

void alignments(lv_obj_t* tile) {
    // Relies on the order of the enum, where the nine alignments inside the parent run from top
    // left to centre.
    for (int align = LV_ALIGN_TOP_LEFT; align <= LV_ALIGN_CENTER; ++align) {
        lv_obj_set_align(paint(box(tile, 8, 4), kAmber), lv_align_t(align));
    }
}

void list(lv_obj_t* tile) {
    lv_obj_set_flex_flow(tile, LV_FLEX_FLOW_COLUMN);
    // Keeps the items clear of the scrollbar, which is 1 pixel wide.
    lv_obj_set_style_pad_right(tile, 3, 0);
    lv_obj_set_scroll_snap_y(tile, LV_SCROLL_SNAP_CENTER);
    lv_obj_set_style_width(tile, 1, LV_PART_SCROLLBAR);
    lv_obj_set_style_bg_opa(tile, LV_OPA_COVER, LV_PART_SCROLLBAR);
    for (const char* name : {"Timer", "Theme", "Sound", "Wi-Fi", "About"}) {
        lv_obj_t* item = label(tile, name);
        lv_obj_set_width(item, LV_PCT(100));
        lv_obj_set_style_pad_left(item, 3, 0);
    }
    // Children are numbered from 0 in the order they were made, so this is "Sound".
    lv_obj_t* chosen = paint(lv_obj_get_child(tile, 2), 0xFFFFFF);
    lv_obj_set_style_radius(chosen, 3, 0);
    lv_obj_set_style_text_color(chosen, lv_color_black(), 0);
    // Has to follow the creation of the items, whose layout decides how far to scroll. Snapping to
    // the centre brings the item to the middle, and without animation it is there at once.
    lv_obj_scroll_to_view(chosen, LV_ANIM_OFF);
}

template <int border>
void radii(lv_obj_t* tile) {
    // The largest radius is cut to half the side, 9 here, which makes a circle.
    for (const int32_t radius : {0, 4, LV_RADIUS_CIRCLE}) {
        lv_obj_t* shape = paint(box(row(tile), 18, 18), kBlue);
        lv_obj_set_style_radius(shape, radius, 0);
        lv_obj_set_style_border_width(shape, border, 0);
        lv_obj_set_style_border_color(shape, lv_color_white(), 0);
    }
}

void gradients(lv_obj_t* tile) {
    gradient(box(row(tile), 20, 18), kRed, kBlue, LV_GRAD_DIR_HOR);
    gradient(box(tile, 20, 18), kAmber, kGreen, LV_GRAD_DIR_VER);
    // Both ends are white and the far one has opacity 0, so the box fades into the black tile.
    lv_obj_set_style_bg_grad_opa(gradient(box(tile, 20, 18), 0xFFFFFF, 0xFFFFFF, LV_GRAD_DIR_HOR),
                                 0, 0);
}

void clipped_corners(lv_obj_t* tile) {
    // The four squares of 16 fill the 64 pixels exactly. The pill has no paint of its own; its
    // round ends show because clipping cuts the outer squares.
    lv_obj_t* pill = row(box(row(tile), 64, 16));
    lv_obj_set_style_radius(pill, LV_RADIUS_CIRCLE, 0);
    lv_obj_set_style_clip_corner(pill, true, 0);
    for (const uint32_t color : {kRed, kAmber, kGreen, kBlue}) paint(box(pill, 16, 16), color);
}

void opacities(lv_obj_t* tile) {
    for (const lv_opa_t opa : {255, 160, 90, 40}) {
        lv_obj_t* card = paint(box(row(tile), 15, 18), kGreen);
        lv_obj_center(label(card, "Ab"));
        // Applies to the label inside as well, so the card and its text fade together.
        lv_obj_set_style_opa(card, opa, 0);
    }
}

template <lv_blend_mode_t mode>
void blend(lv_obj_t* tile) {
    // Replaces the tile's black. The backdrop changes from left to right and the box above it from
    // top to bottom, so one tile shows the mode for many pairs of colours.
    gradient(tile, kBlue, kAmber, LV_GRAD_DIR_HOR);
    lv_obj_t* above = gradient(box(row(tile), 60, 14), 0xE0E0E0, 0x404040, LV_GRAD_DIR_VER);
    lv_obj_set_style_radius(above, 5, 0);
    lv_obj_set_style_blend_mode(above, mode, 0);
}

template <lv_label_long_mode_t mode>
void long_text(lv_obj_t* tile) {
    // Relies on the enum listing the wrapping mode and then the dots before the modes that keep to
    // one line.
    const bool wraps = mode <= LV_LABEL_LONG_MODE_DOTS;
    // Wrapping shows the whole text, so it gets a shorter one that fits the tile.
    lv_obj_t* text =
        label(tile, mode == LV_LABEL_LONG_MODE_WRAP ? "Focus on one thing at a time." : kSentence);
    // Dots appear when the text is too tall for its label, so that mode needs a fixed height; one
    // fitted to the content would grow instead.
    lv_obj_set_size(text, 68, mode == LV_LABEL_LONG_MODE_DOTS ? 18 : LV_SIZE_CONTENT);
    lv_obj_set_style_text_line_space(text, wraps ? -1 : 0, 0);
    // Longer than the 1000 ms that draw_sheet lets pass, so a scroll is still under way in the
    // picture.
    lv_obj_set_style_anim_duration(text, 1200, 0);
    lv_obj_center(text);
    lv_label_set_long_mode(text, mode);
}

void colored_text(lv_obj_t* tile) {
    // A colour runs from "#RRGGBB " to the next "#", and "##" stands for the sign itself, so the
    // second line ends in "#5".
    lv_obj_t* text = label(tile, "#FF4040 Work# 25\n#16A34A Short rest# ##5");
    lv_label_set_recolor(text, true);
    lv_obj_set_style_text_align(text, LV_TEXT_ALIGN_CENTER, 0);
    lv_obj_center(text);
}

void images(lv_obj_t* tile) {
    lv_obj_t* each[4];
    // Stores each image while creating it. The first stays as it is, for comparison with the
    // others.
    for (lv_obj_t*& image : each)
        lv_image_set_src(image = lv_image_create(row(tile)), &I_load_error_9x9);
    lv_obj_set_style_image_recolor(each[1], lv_color_hex(kAmber), 0);
    // The recolouring has no effect until its opacity is raised.
    lv_obj_set_style_image_recolor_opa(each[1], LV_OPA_COVER, 0);
    for (lv_obj_t* image : {each[2], each[3]}) {
        lv_obj_set_size(image, 18, 18);
        // Stretches the picture of 9 by 9 to twice its size. The third does so without
        // antialiasing, the fourth with its setting left alone.
        lv_image_set_inner_align(image, LV_IMAGE_ALIGN_STRETCH);
    }
    lv_image_set_antialias(each[2], false);
}

void bars(lv_obj_t* tile) {
    // The order matters little to the library, but row() sets no flow, so the column chosen here
    // stays.
    lv_obj_set_flex_flow(row(tile), LV_FLEX_FLOW_COLUMN);
    for (const int value : {30, 85}) {
        lv_obj_t* bar = paint(lv_bar_create(tile), 0x444444);
        lv_obj_set_size(bar, 64, 6);
        lv_obj_set_style_radius(bar, 4, 0);
        // The indicator is a part with its own styles; those of the bar itself do not reach it.
        lv_obj_set_style_bg_opa(bar, LV_OPA_COVER, LV_PART_INDICATOR);
        lv_obj_set_style_bg_grad_dir(bar, LV_GRAD_DIR_HOR, LV_PART_INDICATOR);
        lv_obj_set_style_bg_grad_color(bar, lv_color_hex(kGreen), LV_PART_INDICATOR);
        lv_bar_set_value(bar, value, LV_ANIM_OFF);
    }
}

void lines(lv_obj_t* tile) {
    const auto draw = [](lv_event_t* event) {
        // Coordinates are those of the screen, not of the tile, so every point is offset by the
        // tile's corner.
        const auto [x, y, right, bottom] = lv_event_get_target_obj(event)->coords;
        for (int32_t i = 0; i < 4; ++i) {
            // The lines lean further and get thicker: the first goes from (5, 20) straight up to
            // (5, 4) with width 1, the last from (32, 20) to (65, 4) with width 2.
            const lv_draw_line_dsc_t line{{x + 5 + 9 * i, y + 20},
                                          {x + 5 + 20 * i, y + 4},
                                          lv_color_hex(kAmber),
                                          1 + i / 2,
                                          LV_OPA_COVER};
            lv_draw_line(lv_event_get_layer(event), &line);
        }
    };
    lv_obj_add_event_cb(tile, draw, LV_EVENT_DRAW_POST, nullptr);
}

// The order here is the order on the sheet, left to right and then down.
const std::pair<const char*, void (*)(lv_obj_t*)> kTiles[] = {
    {"Flex: start", flex<LV_FLEX_ALIGN_START>},
    {"Flex: centre", flex<LV_FLEX_ALIGN_CENTER>},
    {"Flex: between", flex<LV_FLEX_ALIGN_SPACE_BETWEEN>},
    {"Flex: grow", flex<LV_FLEX_ALIGN_START, 1>},
    {"Alignment", alignments},
    {"Radius", radii<0>},
    {"Border", radii<2>},
    {"Gradient", gradients},
    {"Clipped corners", clipped_corners},
    {"Opacity", opacities},
    {"Normal", blend<LV_BLEND_MODE_NORMAL>},
    {"Additive", blend<LV_BLEND_MODE_ADDITIVE>},
    {"Subtractive", blend<LV_BLEND_MODE_SUBTRACTIVE>},
    {"Multiply", blend<LV_BLEND_MODE_MULTIPLY>},
    {"Difference", blend<LV_BLEND_MODE_DIFFERENCE>},
    {"Wrap", long_text<LV_LABEL_LONG_MODE_WRAP>},
    {"Dots", long_text<LV_LABEL_LONG_MODE_DOTS>},
    {"Clip", long_text<LV_LABEL_LONG_MODE_CLIP>},
    {"Scroll", long_text<LV_LABEL_LONG_MODE_SCROLL>},
    {"Circular scroll", long_text<LV_LABEL_LONG_MODE_SCROLL_CIRCULAR>},
    {"Recolour", colored_text},
    {"Snapping list", list},
    {"Image", images},
    {"Bar", bars},
    {"Line", lines},
};

std::string draw_sheet(lv_color_format_t format, const char* title) {
    // The division rounds down, so the number of tiles must be a multiple of kColumns: 25 give 5
    // rows, but a 26th would fall below the edge.
    constexpr int kGap = 6, kCaption = 10, kTitle = 18, kRows = std::size(kTiles) / kColumns;
    constexpr int kPitchX = kTileWidth + kGap, kPitchY = kTileHeight + kCaption + kGap;
    Screen screen(kColumns * kPitchX + kGap, kTitle + kRows * kPitchY + kGap, format);
    paint(screen.root, 0x202024);
    lv_obj_t* heading = label(screen.root, title);
    lv_obj_set_style_text_font(heading, &lv_font_vesk_regular_9, 0);
    lv_obj_set_pos(heading, kGap, kGap - 1);
    for (int i = 0; const auto& [name, build] : kTiles) {
        const int x = kGap + i % kColumns * kPitchX;
        // Moves on to the next tile, so x has to be worked out before it. For i = 7, x is 6 + 2 *
        // 78 = 162 and y is 24 + 40 = 64.
        const int y = kTitle + kGap + i++ / kColumns * kPitchY;
        lv_obj_t* caption = label(screen.root, name);
        lv_obj_set_pos(caption, x, y - 1);
        lv_obj_set_style_text_opa(caption, 170, 0);
        lv_obj_t* tile = paint(box(screen.root, kTileWidth, kTileHeight), 0x000000);
        lv_obj_set_pos(tile, x, y + kCaption);
        // Runs after the tile is painted black, so a builder can replace the background.
        build(tile);
    }
    lv_obj_update_layout(screen.root);
    // Comes after the layout, so animations started by it also have this second behind them. As
    // the clock is moved by hand, they stand at the same point in each run.
    now_ms += 1000;
    return screen.portable_pixmap();
}

TEST(GraphicsSheet, LooksAsDocumented) {
    HostFolder folder;
    folder.write("color.ppm", draw_sheet(LV_COLOR_FORMAT_RGB888, "RGB888, as on the LED matrix"));
    folder.write("grey.ppm", draw_sheet(LV_COLOR_FORMAT_L8, "L8, as on the OLED"));
    // Puts the grey sheet below the coloured one and triples the size. The comparison is of
    // pixels, so how the PNG was compressed does not matter. Both sheets are loaded before the
    // change of directory, as their names are relative.
    folder.write("compare.py", R"(
import os, sys
from PIL import Image
color, grey = Image.open("color.ppm"), Image.open("grey.ppm")
sheet = Image.new("RGB", (color.width, 2 * color.height))
sheet.paste(color)
sheet.paste(grey, (0, color.height))
sheet = sheet.resize((3 * sheet.width, 3 * sheet.height), Image.NEAREST)
os.chdir(sys.argv[1])
if Image.open("docs/graphics.png").tobytes() != sheet.tobytes():
    sheet.save("build/graphics.png", optimize=True)
    print("Look at build/graphics.png; if it is right, copy it to docs/.")
)");
    // The test has to be started from the directory that holds docs/ and build/. The script prints
    // when the pixels differ, and any output returned fails the test.
    const std::string top = std::filesystem::current_path();
    EXPECT_EQ(folder.run("/usr/bin/python3 compare.py '" + top + "'"), "");
}

}  // namespace
}  // namespace test::graphics
