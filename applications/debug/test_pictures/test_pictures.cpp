#include "applications/debug/test_pictures/test_pictures.h"

namespace {

constexpr daxo::Milliseconds kFrameInterval{16};

}  // namespace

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

TestPictureApp::TestPictureApp()
    : timer_(loop_, daxo::bind<&TestPictureApp::redraw>(this), DaxoEventLoopTimerTypePeriodic) {
    const GuiLock lock{gui_};
    gui_layer_add_input_callback(layer_, daxo::thunk<&TestPictureApp::on_input>, this);
}

TestPictureApp::~TestPictureApp() {
    const GuiLock lock{gui_};
    gui_layer_remove_input_callback(layer_, daxo::thunk<&TestPictureApp::on_input>);
}

void TestPictureApp::run() {
    redraw();
    timer_.start(kFrameInterval);
    loop_.run();
    timer_.stop();
}

/// On the GUI thread.
bool TestPictureApp::on_input(const InputEvent* event) {
    uint8_t action;
    if (!own_action_of(*event, &action) && !test_picture_action_of(*event, &action)) return false;
    actions_.post(action);
    return true;
}

void TestPictureApp::on_posted(uint8_t& action) {
    if (action == TestPictureActionExit) return loop_.stop();
    on_action(action);
    redraw();
}
