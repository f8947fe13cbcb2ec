/// What the display test apps do with the keys: Up and Down step the colour, Ok and Start the
/// pattern, Back ends the app. Each step goes round its count.
#pragma once

#include <cstdint>

#include "applications/services/input/input.h"

enum TestPictureAction : uint8_t {
    TestPictureActionNextPattern,
    TestPictureActionPrevPattern,
    TestPictureActionNextColor,
    TestPictureActionPrevColor,
    TestPictureActionExit,
    TestPictureActionsCount,  ///< An app's own actions follow.
};

/// The action of a short press; false for any other key or press.
bool test_picture_action_of(const InputEvent& event, uint8_t* action);

/// The picture that the keys choose.
template <typename Pattern, Pattern kPatternCount, typename Color, Color kColorCount>
struct TestPictureChoice {
    Pattern pattern;
    Color color;

    /// Takes a step of the pattern or the colour; false for an action that is no step.
    bool apply(uint8_t action) {
        switch (action) {
        case TestPictureActionNextPattern: pattern = step(pattern, kPatternCount, 1); return true;
        case TestPictureActionPrevPattern: pattern = step(pattern, kPatternCount, -1); return true;
        case TestPictureActionNextColor: color = step(color, kColorCount, 1); return true;
        case TestPictureActionPrevColor: color = step(color, kColorCount, -1); return true;
        default: return false;
        }
    }

private:
    template <typename Enum>
    static Enum step(Enum value, Enum count, int direction) {
        return Enum((value + count + direction) % count);
    }
};
