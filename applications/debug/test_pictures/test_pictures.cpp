/*
 * Turns a short key press into one of the actions that the display test apps share; any other
 * event returns false and leaves *action unwritten.
 */
#include "applications/debug/test_pictures/test_pictures.h"

bool test_picture_action_of(const InputEvent& event, uint8_t* action) {
    if (event.type != InputTypeShort) return false;
    switch (event.key) {
    case InputKeyUp: *action = TestPictureActionPrevColor; return true;
    case InputKeyDown: *action = TestPictureActionNextColor; return true;
    case InputKeyOk:
    case InputKeyStart: *action = TestPictureActionNextPattern; return true;
    case InputKeyBack: *action = TestPictureActionExit; return true;
    default: return false;
    }
}
