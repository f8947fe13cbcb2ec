// Test pictures on the LED matrix, chosen and coloured from the buttons and the encoder.
#include "applications/services/front_display/front_display.h"

#include <memory>

#include "applications/debug/front_display_test/patterns/front_patterns.h"
#include "applications/debug/test_pictures/test_pictures.h"
#include "applications/services/gui/gui.h"
#include "applications/services/gui/modules/flex_layout.h"
#include "applications/services/gui/modules/label.h"
#include "applications/services/input/input.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_random.h"

namespace {

/// Beside the keys' actions: a long Start puts the matrix to sleep or wakes it.
constexpr uint8_t kActionDisplayPower = TestPictureActionsCount;

// Text goes to the back display, which leaves the whole matrix to the picture. The base is given
// this class as its template argument and reaches the private hooks through the friend
// declaration.
class FrontDisplayTestApp final : public TestPictureApp<FrontDisplayTestApp> {
public:
    FrontDisplayTestApp() {
        const GuiLock lock{gui_};
        flex_ = flex_layout_alloc(gui_get_root(gui_, GuiLayerIdMain, GuiDisplayIdBack),
                                  FlexLayoutTypeColumn);
        flex_layout_set_align(flex_, FlexLayoutAlignSpaceEvenly, FlexLayoutAlignStart,
                              FlexLayoutAlignStart);
        Widget* column = flex_layout_get_base(flex_);
        widget_set_padding(column, 2, 0, 0, 0);
        static_label_ = label_alloc(column);
        label_set_text(static_label_, "Start/Ok - change pattern\nEncoder - change color");
        pattern_label_ = label_alloc(column);
        color_label_ = label_alloc(column);
        canvas_ = canvas_alloc(gui_get_root(gui_, GuiLayerIdMain, GuiDisplayIdFront),
                               kFrontDisplayWidth, kFrontDisplayHeight);
    }

    ~FrontDisplayTestApp() {
        // Whichever way the app ends, the matrix must not stay dark.
        if (!power_on_) front_display_sleep_mode(front_display_, false);
        // The lock is taken only after the matrix has been woken, so the display service is not
        // called while the UI is held.
        const GuiLock lock{gui_};
        canvas_free(canvas_);
        flex_layout_free(flex_);
    }

private:
    friend TestPictureApp;

    // Claims a long press of Start only. For any other event it returns false and leaves *action
    // unwritten.
    bool own_action_of(const InputEvent& event, uint8_t* action) {
        if (event.type != InputTypeLong || event.key != InputKeyStart) return false;
        *action = kActionDisplayPower;
        return true;
    }

    void on_action(uint8_t action) {
        // The choice reports whether the action was one of its own. The power action is numbered
        // just past the keys' actions, so it is handled below.
        if (choice_.apply(action)) return;
        if (action == kActionDisplayPower) {
            // The state before the change serves as the sleep flag: a matrix that is on is sent to
            // sleep, one that is off is woken. Flipping power_on_ first would ask for the
            // opposite.
            front_display_sleep_mode(front_display_, power_on_);
            power_on_ = !power_on_;
        }
    }

    void redraw() {
        const GuiLock lock{gui_};
        canvas_draw_begin(canvas_);
        // Many patterns paint only their lit parts, so the previous picture would show through
        // without this.
        canvas_clear(canvas_);
        front_display_test_draw(canvas_, kFrontDisplayWidth, kFrontDisplayHeight, choice_.pattern,
                                choice_.color, random_);
        canvas_draw_end(canvas_);
        label_set_text_fmt(pattern_label_, "Pattern: %s",
                           front_display_test_pattern_name(choice_.pattern));
        label_set_text_fmt(color_label_, "Color: %s", front_display_test_color_name(choice_.color));
    }

    // Held for the app's whole life, because the destructor may still need it to wake the matrix.
    daxo::Record<FrontDisplaySrv> front_display_{RECORD_FRONT_DISPLAY};
    FlexLayout* flex_ = nullptr;
    Label* static_label_ = nullptr;
    Label* pattern_label_ = nullptr;
    Label* color_label_ = nullptr;
    Canvas* canvas_ = nullptr;
    Xorshift32 random_{daxo_hal_random_get()};
    // The first picture is the chessboard in red.
    TestPictureChoice<FrontDisplayTestPattern, FrontDisplayTestPatternCount, FrontDisplayTestColor,
                      FrontDisplayTestColorCount>
        choice_{FrontDisplayTestPatternChess, FrontDisplayTestColorRed};
    // Records what this app last asked for, not a state read back from the display; it starts from
    // a matrix that is awake.
    bool power_on_ = true;
};

}  // namespace

int32_t front_display_test_app(void*) {
    std::make_unique<FrontDisplayTestApp>()->run();  // Off the thread's small stack.
    return 0;
}
