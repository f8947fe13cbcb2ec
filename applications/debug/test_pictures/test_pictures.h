/// The frame of the display test apps: a picture redrawn at 60 frames a second, and the keys. Up
/// and Down step the colour, Ok and Start the pattern, each round its count; Back ends the app. All
/// on the app's thread unless said otherwise.
#pragma once

#include <cstdint>

#include "applications/services/gui/gui.h"
#include "applications/services/input/input.h"
#include "lib/daxo/daxo.h"
#include "lib/daxo/loop.h"
#include "lib/daxo/mailbox.h"
#include "lib/daxo/record.h"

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

class TestPictureApp : daxo::Pinned {
public:
    /// Until Back.
    void run();

protected:
    TestPictureApp();
    ~TestPictureApp();

    /// Draws the picture and what names it. Takes the UI lock.
    virtual void redraw() = 0;
    /// Takes an action, the keys' or the app's own; the picture is drawn again after it.
    virtual void on_action(uint8_t action) = 0;
    /// The app's own action for a key that the others leave; false for none. On the GUI thread.
    virtual bool own_action_of(const InputEvent&, uint8_t*) { return false; }

    daxo::Record<Gui> gui_{RECORD_GUI};

private:
    bool on_input(const InputEvent* event);
    void on_posted(uint8_t& action);

    GuiLayer* const layer_ = gui_get_layer(gui_, GuiLayerIdMain);
    daxo::EventLoop loop_;
    daxo::Mailbox<uint8_t> actions_{loop_, daxo::bind<&TestPictureApp::on_posted>(this)};
    daxo::LoopTimer timer_;
};
