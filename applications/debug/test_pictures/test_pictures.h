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

inline constexpr daxo::Milliseconds kTestPictureFrameInterval{16};

/// The app derives as `TestPictureApp<App>`, and gives it
///
///     void redraw();                        // Takes the UI lock.
///     void on_action(uint8_t action);       // The picture is drawn again after it.
///     bool own_action_of(const InputEvent&, uint8_t*);  // Optional; on the GUI thread.
template <typename App>
class TestPictureApp : daxo::Pinned {
public:
    /// Until Back.
    void run() {
        app().redraw();
        timer_.start(kTestPictureFrameInterval);
        loop_.run();
        timer_.stop();
    }

protected:
    TestPictureApp() {
        const GuiLock lock{gui_};
        gui_layer_add_input_callback(layer_, daxo::thunk<&TestPictureApp::on_input>, this);
    }

    ~TestPictureApp() {
        const GuiLock lock{gui_};
        gui_layer_remove_input_callback(layer_, daxo::thunk<&TestPictureApp::on_input>);
    }

    daxo::Record<Gui> gui_{RECORD_GUI};

private:
    App& app() { return static_cast<App&>(*this); }

    /// On the GUI thread.
    bool on_input(const InputEvent* event) {
        uint8_t action;
        bool is_own = false;
        if constexpr (requires { app().own_action_of(*event, &action); }) {
            is_own = app().own_action_of(*event, &action);
        }
        if (!is_own && !test_picture_action_of(*event, &action)) return false;
        actions_.post(action);
        return true;
    }

    void on_posted(uint8_t& action) {
        if (action == TestPictureActionExit) return loop_.stop();
        app().on_action(action);
        app().redraw();
    }

    void on_tick() { app().redraw(); }

    GuiLayer* const layer_ = gui_get_layer(gui_, GuiLayerIdMain);
    daxo::EventLoop loop_;
    daxo::Mailbox<uint8_t> actions_{loop_, daxo::bind<&TestPictureApp::on_posted>(this)};
    daxo::LoopTimer timer_{loop_, daxo::bind<&TestPictureApp::on_tick>(this),
                           DaxoEventLoopTimerTypePeriodic};
};
