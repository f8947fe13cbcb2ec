/// The test pictures of the LED matrix, drawn on a canvas of any size.
#pragma once

#include <cstdint>

#include "applications/services/gui/modules/canvas.h"
#include "lib/toolbox/xorshift.h"

enum FrontDisplayTestPattern : uint8_t {
    FrontDisplayTestPatternChess,
    FrontDisplayTestPatternHorizontalLines,
    FrontDisplayTestPatternVerticalLines,
    FrontDisplayTestPatternFullFill,
    FrontDisplayTestPatternRectangulars,
    FrontDisplayTestPatternCross,
    FrontDisplayTestPatternFrame,
    FrontDisplayTestPatternGradient,
    FrontDisplayTestPatternGradientLowBrightness,
    FrontDisplayTestPatternAnimatedRectangularsFill,
    FrontDisplayTestPatternAnimatedRectangularsHalfFill,
    FrontDisplayTestPatternAnimatedFill10Noise,
    FrontDisplayTestPatternAnimatedFill25Noise,
    FrontDisplayTestPatternAnimatedFill50Noise,
    FrontDisplayTestPatternCount,
};

enum FrontDisplayTestColor : uint8_t {
    FrontDisplayTestColorRed,
    FrontDisplayTestColorGreen,
    FrontDisplayTestColorBlue,
    FrontDisplayTestColorYellow,
    FrontDisplayTestColorCian,
    FrontDisplayTestColorPurple,
    FrontDisplayTestColorWhite,
    FrontDisplayTestColorBlank,
    FrontDisplayTestColorCount,
};

/// A value out of range stops the system.
const char* front_display_test_pattern_name(FrontDisplayTestPattern pattern);
const char* front_display_test_color_name(FrontDisplayTestColor color);
Color front_display_test_color_value(FrontDisplayTestColor color);

/// Draws between the canvas's begin and end. The two animated rectangle patterns advance one frame
/// counter, which lives as long as the system does; the noise patterns draw from `random`.
void front_display_test_draw(Canvas* canvas, int32_t width, int32_t height,
                             FrontDisplayTestPattern pattern, FrontDisplayTestColor color,
                             Xorshift32& random);
