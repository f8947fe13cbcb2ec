// Test pictures on the LED matrix, chosen and coloured from the buttons and the encoder.
#include "applications/services/front_display/front_display.h"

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

constexpr daxo::Milliseconds kFrameInterval{16};

class FrontDisplayTestApp : daxo::Pinned {
public:
    FrontDisplayTestApp() {
        const GuiLock lock{gui_};
        gui_layer_add_input_callback(layer_, daxo::thunk<&FrontDisplayTestApp::on_input>, this);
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
        const GuiLock lock{gui_};
        gui_layer_remove_input_callback(layer_, daxo::thunk<&FrontDisplayTestApp::on_input>);
        canvas_free(canvas_);
        flex_layout_free(flex_);
    }

    void run() {
        redraw();
        timer_.start(kFrameInterval);
        loop_.run();
        timer_.stop();
    }

private:
    bool on_input(const InputEvent* event) {
        uint8_t action;
        if (event->type == InputTypeLong && event->key == InputKeyStart) {
            action = kActionDisplayPower;
        } else if (!test_picture_action_of(*event, &action)) {
            return false;
        }
        events_.post(action);
        return true;
    }

    void on_action(uint8_t& action) {
        if (action == TestPictureActionExit) return loop_.stop();
        if (action == kActionDisplayPower) {
            front_display_sleep_mode(front_display_, power_on_);
            power_on_ = !power_on_;
        }
        choice_.apply(action);
        redraw();
    }

    void redraw() {
        const GuiLock lock{gui_};
        canvas_draw_begin(canvas_);
        canvas_clear(canvas_);
        front_display_test_draw(canvas_, kFrontDisplayWidth, kFrontDisplayHeight, choice_.pattern,
                                choice_.color, random_);
        canvas_draw_end(canvas_);
        label_set_text_fmt(pattern_label_, "Pattern: %s",
                           front_display_test_pattern_name(choice_.pattern));
        label_set_text_fmt(color_label_, "Color: %s", front_display_test_color_name(choice_.color));
    }

    void on_tick() { redraw(); }

    daxo::EventLoop loop_;
    daxo::Mailbox<uint8_t> events_{loop_, daxo::bind<&FrontDisplayTestApp::on_action>(this)};
    daxo::LoopTimer timer_{loop_, daxo::bind<&FrontDisplayTestApp::on_tick>(this),
                           DaxoEventLoopTimerTypePeriodic};
    daxo::Record<Gui> gui_{RECORD_GUI};
    daxo::Record<FrontDisplaySrv> front_display_{RECORD_FRONT_DISPLAY};
    GuiLayer* const layer_ = gui_get_layer(gui_, GuiLayerIdMain);
    FlexLayout* flex_ = nullptr;
    Label* static_label_ = nullptr;
    Label* pattern_label_ = nullptr;
    Label* color_label_ = nullptr;
    Canvas* canvas_ = nullptr;
    Xorshift32 random_{daxo_hal_random_get()};
    TestPictureChoice<FrontDisplayTestPattern, FrontDisplayTestPatternCount, FrontDisplayTestColor,
                      FrontDisplayTestColorCount>
        choice_{FrontDisplayTestPatternChess, FrontDisplayTestColorRed};
    bool power_on_ = true;
};

}  // namespace

int32_t front_display_test_app(void*) {
    FrontDisplayTestApp{}.run();
    return 0;
}
