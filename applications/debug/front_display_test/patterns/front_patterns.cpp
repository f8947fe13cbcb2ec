/*
 * Draws one picture in one of eight colours on a canvas that the caller has opened and cleared.
 * The entry point looks up the colour's value and calls the pattern's function through a table;
 * both tables follow the order of the enums in the header. Still pictures depend only on size and
 * colour. The moving bars also depend on a frame counter of this namespace, and the noise on the
 * caller's generator, so these change from one draw to the next.
 */
#include "applications/debug/front_display_test/patterns/front_patterns.h"

#include <array>

namespace {

struct Size {
    int32_t width;
    int32_t height;
};

using Draw = void (*)(Canvas* canvas, Size size, Color color, Xorshift32& random);

struct PatternRow {
    const char* name;
    Draw draw;
};

struct ColorRow {
    const char* name;
    Color value;
};

// The components are stored blue first, then green and red, so yellow becomes {0, 255, 255, 255}.
// Code that builds a colour by hand, as the gradients do, must keep that order.
constexpr Color rgb(uint8_t r, uint8_t g, uint8_t b) {
    return {b, g, r, UINT8_MAX};
}

// Rows follow the colour enum, and the names shown to the user come from here and not from the
// enum's spelling.
constexpr std::array<ColorRow, FrontDisplayTestColorCount> kColors{{
    {"Red", rgb(255, 0, 0)},
    {"Green", rgb(0, 255, 0)},
    {"Blue", rgb(0, 0, 255)},
    {"Yellow", rgb(255, 255, 0)},
    {"Cyan", rgb(0, 255, 255)},
    {"Purple", rgb(255, 0, 255)},
    {"White", rgb(255, 255, 255)},
    {"Black", rgb(0, 0, 0)},
}};

// Shared by both animated rectangle patterns, and kept from one run of the app to the next.
uint32_t frame_counter = 0;

void fill_rect(Canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height) {
    // An empty area is no rectangle at all.
    if (width > 0 && height > 0) canvas_draw_rect(canvas, x, y, width, height, true);
}

void set_fill(Canvas* canvas, Color color) {
    canvas_set_fill_color(canvas, color);
    canvas_set_line_width(canvas, 0);
}

void chess(Canvas* canvas, Size size, Color color, Xorshift32&) {
    constexpr int32_t kSquare = 4;
    set_fill(canvas, color);
    for (int32_t y = 0; y < size.height; y += kSquare) {
        for (int32_t x = 0; x < size.width; x += kSquare) {
            // Fills the squares whose column and row numbers add up to an even number, starting at
            // the top left; the rest stay as cleared.
            if ((x / kSquare + y / kSquare) % 2 == 0) fill_rect(canvas, x, y, kSquare, kSquare);
        }
    }
}

void horizontal_lines(Canvas* canvas, Size size, Color color, Xorshift32&) {
    canvas_set_line_color(canvas, color);
    canvas_set_line_width(canvas, 1);
    for (int32_t y = 0; y < size.height; y += 2) canvas_draw_line(canvas, 0, y, size.width, y);
}

void vertical_lines(Canvas* canvas, Size size, Color color, Xorshift32&) {
    canvas_set_line_color(canvas, color);
    canvas_set_line_width(canvas, 1);
    for (int32_t x = 0; x < size.width; x += 2) canvas_draw_line(canvas, x, 0, x, size.height);
}

void full_fill(Canvas* canvas, Size size, Color color, Xorshift32&) {
    set_fill(canvas, color);
    fill_rect(canvas, 0, 0, size.width, size.height);
}

void rectangulars(Canvas* canvas, Size size, Color color, Xorshift32&) {
    const int32_t width = size.width / 6;
    // Below six pixels the bar width rounds to 0, and the loop would then step by 0 and never end.
    if (width == 0) return;
    set_fill(canvas, color);
    // Bars and gaps are equally wide: at a width of 72 the bars are 12 wide and start at 0, 24 and
    // 48.
    for (int32_t x = 0; x < size.width; x += 2 * width) fill_rect(canvas, x, 0, width, size.height);
}

void cross(Canvas* canvas, Size size, Color color, Xorshift32&) {
    canvas_set_line_color(canvas, color);
    canvas_draw_line(canvas, 0, 0, size.width - 1, size.height - 1);
    canvas_draw_line(canvas, 0, size.height - 1, size.width - 1, 0);
}

void frame(Canvas* canvas, Size size, Color color, Xorshift32&) {
    canvas_set_line_color(canvas, color);
    canvas_set_line_width(canvas, 1);
    canvas_draw_rect(canvas, 0, 0, size.width, size.height, false);
}

void column(Canvas* canvas, Size size, int32_t x, Color color) {
    canvas_set_line_color(canvas, color);
    canvas_draw_line(canvas, x, 0, x, size.height - 1);
}

// Each channel's product wraps at 8 bits, so the columns run through many levels, not one ramp.
void gradient(Canvas* canvas, Size size, Color color, Xorshift32&) {
    for (int32_t x = 0; x < size.width; ++x) {
        // A channel at 255 comes out as 256 - k, because the product wraps. At a width of 72, k is
        // 255, 128 and 4 in columns 0, 36 and 71, which gives levels 1, 128 and 252. A channel at
        // 0 stays 0.
        const uint32_t k = 255 - 255 * x / size.width;
        const auto scale = [k](uint8_t channel) { return uint8_t(channel * k % 256); };
        column(canvas, size, x, {scale(color.b), scale(color.g), scale(color.r), color.a});
    }
}

void gradient_low_brightness(Canvas* canvas, Size size, Color color, Xorshift32&) {
    for (int32_t x = 0; x < size.width; ++x) {
        // The column number itself is the level, so column 0 is dark and column 71 reaches only 71
        // of 255. Channels that the colour lacks stay at 0.
        const auto level = [x](uint8_t channel) { return uint8_t(channel ? x : 0); };
        column(canvas, size, x, {level(color.b), level(color.g), level(color.r), color.a});
    }
}

// Draws bars that grow from the left edge of each third of the canvas and start again from
// nothing.
void animated_bars(Canvas* canvas, Size size, Color color, uint32_t width_factor) {
    const int32_t period = size.width / 3;
    // Counted before the size check, so every call advances the frame, even one that draws
    // nothing.
    const uint32_t frame_number = frame_counter++;
    if (period == 0) return;
    // At a width of 72 the period is 24. Frame 5 gives bars of 5 pixels with factor 1 and 10 with
    // factor 2, and frame 24 gives 0, which fill_rect drops.
    const int32_t width = int32_t(width_factor * frame_number % uint32_t(period));
    set_fill(canvas, color);
    for (int32_t x = 0; x < size.width; x += period) fill_rect(canvas, x, 0, width, size.height);
}

void animated_fill(Canvas* canvas, Size size, Color color, Xorshift32&) {
    animated_bars(canvas, size, color, 1);
}

void animated_half_fill(Canvas* canvas, Size size, Color color, Xorshift32&) {
    // Factor 2 makes the bars grow twice as fast: with a period of 24 they start over after 12
    // frames instead of 24.
    animated_bars(canvas, size, color, 2);
}

// The test is a template argument, so each density becomes a plain function that fits the table.
template <bool (*Lit)(uint32_t)>
void noise(Canvas* canvas, Size size, Color color, Xorshift32& random) {
    for (int32_t y = 0; y < size.height; ++y) {
        for (int32_t x = 0; x < size.width; ++x) {
            // One number is drawn for every pixel, lit or not, so a picture always advances the
            // generator by width times height.
            if (Lit(random.next())) canvas_draw_pixel(canvas, x, y, color);
        }
    }
}

constexpr bool one_in_ten(uint32_t number) {
    return number % 10 == 0;
}
constexpr bool one_in_four(uint32_t number) {
    return (number & 3) == 0;
}
constexpr bool one_in_two(uint32_t number) {
    return (number & 1) == 0;
}

// Indexed by the pattern enum, so a new pattern needs its row at the same place as its enum value.
constexpr std::array<PatternRow, FrontDisplayTestPatternCount> kPatterns{{
    {"Chess", chess},
    {"Horizontal Lines", horizontal_lines},
    {"Vertical Lines", vertical_lines},
    {"Full Fill", full_fill},
    {"Rectangulars", rectangulars},
    {"Cross", cross},
    {"Frame", frame},
    {"Gradient", gradient},
    {"Gradient Low Brightness", gradient_low_brightness},
    {"Animated Rectangulars Fill", animated_fill},
    {"Animated Rectangulars Half Fill", animated_half_fill},
    {"Animated Fill 10% Noise", noise<one_in_ten>},
    {"Animated Fill 25% Noise", noise<one_in_four>},
    {"Animated Fill 50% Noise", noise<one_in_two>},
}};

}  // namespace

const char* front_display_test_pattern_name(FrontDisplayTestPattern pattern) {
    daxo_check(pattern < kPatterns.size());
    return kPatterns[pattern].name;
}

const char* front_display_test_color_name(FrontDisplayTestColor color) {
    daxo_check(color < kColors.size());
    return kColors[color].name;
}

Color front_display_test_color_value(FrontDisplayTestColor color) {
    daxo_check(color < kColors.size());
    return kColors[color].value;
}

void front_display_test_draw(Canvas* canvas, int32_t width, int32_t height,
                             FrontDisplayTestPattern pattern, FrontDisplayTestColor color,
                             Xorshift32& random) {
    // Only the pattern is checked here; the colour is checked by front_display_test_color_value in
    // the call below.
    daxo_check(pattern < kPatterns.size());
    kPatterns[pattern].draw(canvas, {width, height}, front_display_test_color_value(color), random);
}
