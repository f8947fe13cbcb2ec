// Test pictures over the whole OLED, status bar included, with the level and pattern on the matrix.
#include <optional>

#include "applications/debug/back_display_test/patterns/back_patterns.h"
#include "applications/services/front_display/front_display.h"
#include "applications/services/gui/gui.h"
#include "applications/services/gui/modules/label.h"
#include "applications/services/gui/widget_class.h"
#include "applications/services/input/input.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_random.h"

namespace {

enum BackDisplayTestAppEvent : uint8_t {
    BackDisplayTestAppEventNextPattern,
    BackDisplayTestAppEventPrevPattern,
    BackDisplayTestAppEventNextColor,
    BackDisplayTestAppEventPrevColor,
    BackDisplayTestAppEventTick,
    BackDisplayTestAppEventExit,
};

constexpr daxo::Milliseconds kFrameInterval{16};
constexpr float kPercentPerLevel = 6.6666665f;
constexpr char kFont[] = "/ext/apps_assets/shared/fonts/vesk_regular_5.font";

template <typename Enum, Enum Count>
Enum step(Enum value, int direction) {
    return Enum((value + Count + direction) % Count);
}

class BackDisplayTestApp : daxo::Pinned {
public:
    BackDisplayTestApp() {
        const GuiLock lock{gui_};
        gui_layer_add_input_callback(layer_, daxo::thunk<&BackDisplayTestApp::on_input>, this);
        app_window_ = widget_alloc(gui_get_root(gui_, GuiLayerIdMain, GuiDisplayIdFront));
        // Two labels, so that only a name too wide for the matrix sways, and the level stays.
        color_label_ = label_alloc(app_window_);
        label_set_font(color_label_, kFont);
        widget_set_size_content(label_get_base(color_label_));
        widget_set_align(label_get_base(color_label_), AlignTopMid);
        pattern_label_ = label_alloc(app_window_);
        label_set_font(pattern_label_, kFont);
        widget_set_align(label_get_base(pattern_label_), AlignBottomMid);
        const GuiDisplayParameters* back = gui_display_get_parameters(GuiDisplayIdBack);
        width_ = int32_t(back->width);
        height_ = int32_t(back->height);
        canvas_ =
            canvas_alloc(gui_get_root(gui_, GuiLayerIdSystem, GuiDisplayIdBack), width_, height_);
    }

    ~BackDisplayTestApp() {
        const GuiLock lock{gui_};
        gui_layer_remove_input_callback(layer_, daxo::thunk<&BackDisplayTestApp::on_input>);
        canvas_free(canvas_);
        widget_free(app_window_);
    }

    void run() {
        redraw();
        timer_.start(kFrameInterval);
        loop_.run();
        timer_.stop();
    }

private:
    bool on_input(const InputEvent* event) {
        if (event->type != InputTypeShort) return false;
        BackDisplayTestAppEvent app_event;
        switch (event->key) {
        case InputKeyUp: app_event = BackDisplayTestAppEventPrevColor; break;
        case InputKeyDown: app_event = BackDisplayTestAppEventNextColor; break;
        case InputKeyOk:
        case InputKeyStart: app_event = BackDisplayTestAppEventNextPattern; break;
        case InputKeyBack: app_event = BackDisplayTestAppEventExit; break;
        default: return false;
        }
        events_.post(app_event);
        return true;
    }

    void on_event(BackDisplayTestAppEvent& event) {
        using Pattern = BackDisplayTestPattern;
        using Colour = BackDisplayTestColor;
        switch (event) {
        case BackDisplayTestAppEventNextPattern:
            current_pattern_ = step<Pattern, BackDisplayTestPatternCount>(current_pattern_, 1);
            break;
        case BackDisplayTestAppEventPrevPattern:
            current_pattern_ = step<Pattern, BackDisplayTestPatternCount>(current_pattern_, -1);
            break;
        case BackDisplayTestAppEventNextColor:
            current_color_ = step<Colour, BackDisplayTestColorCount>(current_color_, 1);
            break;
        case BackDisplayTestAppEventPrevColor:
            current_color_ = step<Colour, BackDisplayTestColorCount>(current_color_, -1);
            break;
        case BackDisplayTestAppEventTick: break;
        case BackDisplayTestAppEventExit: loop_.stop(); return;
        }
        redraw();
    }

    void redraw() {
        const GuiLock lock{gui_};
        canvas_draw_begin(canvas_);
        canvas_clear(canvas_);
        canvas_set_line_width(canvas_, 1);
        back_display_test_draw(canvas_, width_, height_, current_pattern_, current_color_, random_);
        canvas_draw_end(canvas_);
        // Only a change is written: a label that is given its text anew starts its sway anew.
        if (shown_color_ != current_color_) {
            shown_color_ = current_color_;
            const float percent =
                float(BackDisplayTestColorCount - 1 - current_color_) * kPercentPerLevel;
            label_set_text_fmt(color_label_, "Color: %.0f%%", double(percent));
        }
        if (shown_pattern_ != current_pattern_) {
            shown_pattern_ = current_pattern_;
            show_pattern_name();
        }
    }

    /// Under the UI lock.
    void show_pattern_name() {
        Widget* label = label_get_base(pattern_label_);
        label_set_long_content_mode(pattern_label_, LabelLongContentModeWrap);
        widget_set_size_content(label);
        label_set_text_fmt(pattern_label_, "Pattern: %s",
                           back_display_test_pattern_name(current_pattern_));
        lv_obj_update_layout(label);
        if (lv_obj_get_width(label) <= int32_t(kFrontDisplayWidth)) return;
        widget_set_width(label, kFrontDisplayWidth);
        label_set_long_content_mode(pattern_label_, LabelLongContentModeScroll);
    }

    void on_tick() { redraw(); }

    daxo::EventLoop loop_;
    daxo::Mailbox<BackDisplayTestAppEvent> events_{loop_,
                                                   daxo::bind<&BackDisplayTestApp::on_event>(this)};
    daxo::LoopTimer timer_{loop_, daxo::bind<&BackDisplayTestApp::on_tick>(this),
                           DaxoEventLoopTimerTypePeriodic};
    daxo::Record<Gui> gui_{RECORD_GUI};
    GuiLayer* const layer_ = gui_get_layer(gui_, GuiLayerIdMain);
    Widget* app_window_ = nullptr;
    Label* color_label_ = nullptr;
    Label* pattern_label_ = nullptr;
    std::optional<BackDisplayTestColor> shown_color_;
    std::optional<BackDisplayTestPattern> shown_pattern_;
    Canvas* canvas_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    Xorshift32 random_{daxo_hal_random_get()};
    BackDisplayTestPattern current_pattern_ = BackDisplayTestPatternFill;
    BackDisplayTestColor current_color_ = BackDisplayTestColor15;
};

}  // namespace

int32_t back_display_test(void*) {
    BackDisplayTestApp{}.run();
    return 0;
}
