/*
 * Turns a pattern number and a grey index into one picture on a canvas that the caller has already
 * opened for drawing. The entry point checks both numbers, then calls the pattern's function
 * through a table whose rows follow the enum in the header. Greys come from a second table, built
 * at compile time with the brightest first. The noise pictures take their numbers from the
 * caller's generator, while the two moving bars keep their places in variables of this namespace
 * and step on with each draw.
 */
#include "applications/debug/back_display_test/patterns/back_patterns.h"

#include <array>

namespace {

// Band i is painted in grey i, so there must not be more bands than entries in kColors.
constexpr int32_t kBands = 16;
constexpr int32_t kCheckerSquare = 16;
constexpr int32_t kRandomLines = 30;
constexpr int32_t kRandomSquares = 10;
constexpr uint32_t kRandomSquareSides = 20;  // 0 to 19 pixels
constexpr int32_t kTearingBar = 10;
constexpr int32_t kTearingStep = 5;

struct Size {
    int32_t width;
    int32_t height;
};

using Draw = void (*)(Canvas* canvas, Size size, uint8_t index, Xorshift32& random);

struct PatternRow {
    const char* name;
    Draw draw;
};

// With three equal channels the order of the colour's components does not matter here.
constexpr Color grey_level(uint8_t level) {
    return {level, level, level, 0};
}

constexpr std::array<BackDisplayTestColorInfo, BackDisplayTestColorCount> kColors = [] {
    constexpr const char* kNames[] = {"15", "14", "13", "12", "11", "10", "9", "8",
                                      "7",  "6",  "5",  "4",  "3",  "2",  "1", "0"};
    std::array<BackDisplayTestColorInfo, BackDisplayTestColorCount> colors{};
    for (size_t i = 0; i < colors.size(); ++i) {
        // Steps of 0x11 divide 0xFF evenly into fifteen: index 0 is 0xFF, index 5 is 0xAA under
        // the name "10", and index 15 is exactly 0.
        colors[i] = {grey_level(uint8_t(0xFF - 0x11 * i)), kNames[i]};
    }
    return colors;
}();

// Does no check of its own; the index has to be below 16, which the entry point ensures for the
// chosen colour.
Color grey(uint8_t index) {
    return kColors[index].color;
}

// Kept between draws and between runs of the app.
int32_t tearing_x = 0;
int32_t tearing_y = 0;

// Drops empty areas, which do occur: a random square may have side 0, and a canvas narrower than
// 16 pixels gives bands of width 0.
void fill_rect(Canvas* canvas, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (width > 0 && height > 0) canvas_draw_rect(canvas, x, y, width, height, true);
}

void whole(Canvas* canvas, Color color) {
    canvas_set_fill_color(canvas, color);
    canvas_fill(canvas);
}

void fill(Canvas* canvas, Size, uint8_t index, Xorshift32&) {
    whole(canvas, grey(index));
}

void fill_inverted(Canvas* canvas, Size, uint8_t index, Xorshift32&) {
    // Mirrors the index, so that index 3 is drawn in the grey of index 12.
    whole(canvas, grey(BackDisplayTestColorCount - 1 - index));
}

void checker(Canvas* canvas, Size size, uint8_t index, Xorshift32&) {
    canvas_set_line_width(canvas, 0);
    canvas_set_fill_color(canvas, grey(index));
    for (int32_t y = 0; y < size.height; y += kCheckerSquare) {
        for (int32_t x = 0; x < size.width; x += kCheckerSquare) {
            // Squares whose column and row numbers add up to an even number are filled, beginning
            // with the top left one. The others keep what the caller cleared the canvas to.
            if ((x / kCheckerSquare + y / kCheckerSquare) % 2 == 0) {
                fill_rect(canvas, x, y, kCheckerSquare, kCheckerSquare);
            }
        }
    }
}

// Vertical means upright bands set side by side along x. The start is multiplied before it is
// divided, so rounding does not add up: at a width of 100, band 15 starts at 93, where 15 times
// the rounded width of 6 would give 90.
template <bool Vertical>
void band(Canvas* canvas, Size size, int32_t i) {
    canvas_set_fill_color(canvas, grey(uint8_t(i)));
    if (Vertical) {
        fill_rect(canvas, i * size.width / kBands, 0, size.width / kBands, size.height);
    } else {
        fill_rect(canvas, 0, i * size.height / kBands, size.width, size.height / kBands);
    }
}

// Bands from the chosen level down to black.
template <bool Vertical>
void gradient(Canvas* canvas, Size size, uint8_t index, Xorshift32&) {
    canvas_set_line_width(canvas, 0);
    // Each band keeps its fixed place, so index 12 paints only bands 12 to 15 at the far end, and
    // index 0 paints all sixteen.
    for (int32_t i = index; i < kBands; ++i) band<Vertical>(canvas, size, i);
}

// The bands that the level leaves, counted from the bright end.
template <bool Vertical>
void gradient_reversed(Canvas* canvas, Size size, uint8_t index, Xorshift32&) {
    canvas_set_line_width(canvas, 0);
    // Runs while i is below 15 - index: index 12 paints bands 0 to 2, index 0 paints bands 0 to
    // 14, and index 15 paints none.
    for (int32_t i = 0; index < kBands - 1 - i; ++i) band<Vertical>(canvas, size, i);
}

// Gives 0 to limit - 1. The limit must be positive, since it is the divisor.
int32_t below(Xorshift32& random, int32_t limit) {
    return int32_t(random.next() % uint32_t(limit));
}

void random_pixels(Canvas* canvas, Size size, uint8_t index, Xorshift32& random) {
    const Color color = grey(index);
    // Makes one attempt for every ten pixels, 1280 on a canvas of 160 by 80. Places may repeat, so
    // the number of lit pixels can be lower.
    for (int32_t n = 0; n < size.width * size.height / 10; ++n) {
        // x gets a statement of its own because C++ does not fix the order in which arguments are
        // evaluated; two draws within one call could swap x and y between compilers.
        const int32_t x = below(random, size.width);
        canvas_draw_pixel(canvas, x, below(random, size.height), color);
    }
}

void random_greys(Canvas* canvas, Size size, uint8_t index, Xorshift32& random) {
    const uint8_t level = grey(index).r;
    for (int32_t n = 0; n < size.width * size.height / 10; ++n) {
        const int32_t x = below(random, size.width);
        const int32_t y = below(random, size.height);
        const uint32_t number = random.next();
        // The remainder stays below the chosen level, so 0xAA yields 0 to 0xA9. Black would divide
        // by zero, and takes the low byte of the number instead, which covers every level.
        canvas_draw_pixel(canvas, x, y, grey_level(uint8_t(level ? number % level : number)));
    }
}

void random_lines(Canvas* canvas, Size size, uint8_t index, Xorshift32& random) {
    canvas_set_line_color(canvas, grey(index));
    for (int32_t n = 0; n < kRandomLines; ++n) {
        const int32_t x1 = below(random, size.width);
        const int32_t y1 = below(random, size.height);
        const int32_t x2 = below(random, size.width);
        canvas_draw_line(canvas, x1, y1, x2, below(random, size.height));
    }
}

void random_squares(Canvas* canvas, Size size, uint8_t index, Xorshift32& random) {
    canvas_set_fill_color(canvas, grey(index));
    for (int32_t n = 0; n < kRandomSquares; ++n) {
        const int32_t x = below(random, size.width);
        const int32_t y = below(random, size.height);
        const int32_t side = int32_t(random.next() % kRandomSquareSides);
        fill_rect(canvas, x, y, side, side);
    }
}

void tearing_vertical(Canvas* canvas, Size size, uint8_t index, Xorshift32&) {
    canvas_set_line_color(canvas, grey(index));
    canvas_set_line_width(canvas, 1);
    fill_rect(canvas, tearing_x, 0, kTearingBar, size.height);
    // The bar moves by half its width, so successive places overlap. At a width of 160 the last
    // place is 155, partly past the edge, and the next draw starts at 0 again.
    tearing_x += kTearingStep;
    if (tearing_x >= size.width) tearing_x = 0;
}

void tearing_horizontal(Canvas* canvas, Size size, uint8_t index, Xorshift32&) {
    canvas_set_line_color(canvas, grey(index));
    canvas_set_line_width(canvas, 1);
    fill_rect(canvas, 0, tearing_y, size.width, kTearingBar);
    // Has a position separate from the upright bar's, so drawing one pattern does not move the
    // other.
    tearing_y += kTearingStep;
    if (tearing_y >= size.height) tearing_y = 0;
}

// Indexed by the enum value, so the rows must keep its order. A row too few would still compile
// and leave a null name and function at the end.
constexpr std::array<PatternRow, BackDisplayTestPatternCount> kPatterns{{
    {"Fill", fill},
    {"Fill inverted", fill_inverted},
    {"Checker", checker},
    {"Gradient H", gradient<true>},
    {"Gradient V", gradient<false>},
    {"Gradient HR", gradient_reversed<true>},
    {"Gradient VR", gradient_reversed<false>},
    {"Rand", random_pixels},
    {"Rand Gr", random_greys},
    {"Rand Lines", random_lines},
    {"Rand Squares", random_squares},
    {"Tearing V", tearing_vertical},
    {"Tearing H", tearing_horizontal},
}};

}  // namespace

// The reference points into a constant table and stays valid for as long as the program runs.
const BackDisplayTestColorInfo& back_display_test_color_info(BackDisplayTestColor color) {
    daxo_check(color < kColors.size());
    return kColors[color];
}

const char* back_display_test_pattern_name(BackDisplayTestPattern pattern) {
    daxo_check(pattern < kPatterns.size());
    return kPatterns[pattern].name;
}

void back_display_test_draw(Canvas* canvas, int32_t width, int32_t height,
                            BackDisplayTestPattern pattern, BackDisplayTestColor color,
                            Xorshift32& random) {
    // The only range check on the way to a picture: the pattern functions use the index on kColors
    // directly.
    daxo_check(pattern < kPatterns.size() && color < kColors.size());
    kPatterns[pattern].draw(canvas, {width, height}, color, random);
}
