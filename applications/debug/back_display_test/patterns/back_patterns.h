/// The test pictures of the OLED: sixteen grey levels, bands, noise and moving bars.
#pragma once

#include <cstdint>

#include "applications/services/gui/modules/canvas.h"
#include "lib/toolbox/xorshift.h"

enum BackDisplayTestPattern : uint8_t {
    BackDisplayTestPatternFill,
    BackDisplayTestPatternFillInverted,
    BackDisplayTestPatternChecker,
    BackDisplayTestPatternGradientH,
    BackDisplayTestPatternGradientV,
    BackDisplayTestPatternGradientHR,
    BackDisplayTestPatternGradientVR,
    BackDisplayTestPatternRand,
    BackDisplayTestPatternRandGr,
    BackDisplayTestPatternRandLines,
    BackDisplayTestPatternRandSquares,
    BackDisplayTestPatternTearingV,
    BackDisplayTestPatternTearingH,
    BackDisplayTestPatternCount,
};

/// From the brightest grey, index 0, to black, index 15.
enum BackDisplayTestColor : uint8_t {
    BackDisplayTestColor15,
    BackDisplayTestColor14,
    BackDisplayTestColor13,
    BackDisplayTestColor12,
    BackDisplayTestColor11,
    BackDisplayTestColor10,
    BackDisplayTestColor9,
    BackDisplayTestColor8,
    BackDisplayTestColor7,
    BackDisplayTestColor6,
    BackDisplayTestColor5,
    BackDisplayTestColor4,
    BackDisplayTestColor3,
    BackDisplayTestColor2,
    BackDisplayTestColor1,
    BackDisplayTestColor0,
    BackDisplayTestColorCount,
};

struct BackDisplayTestColorInfo {
    Color color;
    const char* name;
};

/// A value out of range stops the system.
const BackDisplayTestColorInfo& back_display_test_color_info(BackDisplayTestColor color);
const char* back_display_test_pattern_name(BackDisplayTestPattern pattern);

/// Draws between the canvas's begin and end. Fill and line colours stay as the last pattern left
/// them; the bars of the two tearing patterns keep their places as long as the system runs.
void back_display_test_draw(Canvas* canvas, int32_t width, int32_t height,
                            BackDisplayTestPattern pattern, BackDisplayTestColor color,
                            Xorshift32& random);
