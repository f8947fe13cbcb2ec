// Test pictures over the whole OLED, status bar included, with the level and pattern on the matrix.
#include <memory>
#include <optional>

#include "applications/debug/back_display_test/patterns/back_patterns.h"
#include "applications/debug/test_pictures/test_pictures.h"
#include "applications/services/front_display/front_display.h"
#include "applications/services/gui/gui.h"
#include "applications/services/gui/modules/label.h"
#include "applications/services/gui/widget_class.h"
#include "applications/services/input/input.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_random.h"

namespace {

// Fifteen steps span the whole scale, so 15 levels print as 100% and 7 levels, or 46.67, as 47%.
constexpr float kPercentPerLevel = 6.6666665f;
constexpr char kFont[] = "/ext/apps_assets/shared/fonts/vesk_regular_5.font";

// The base takes this class as its template argument, and the friend declaration below lets it
// reach the private on_action and redraw.
class BackDisplayTestApp final : public TestPictureApp<BackDisplayTestApp> {
public:
    BackDisplayTestApp() {
        const GuiLock lock{gui_};
        app_window_ = widget_alloc(gui_get_root(gui_, GuiLayerIdMain, GuiDisplayIdFront));
        // Two labels, so that only a name too wide for the matrix sways, and the level stays.
        color_label_ = label_alloc(app_window_);
        label_set_font(color_label_, kFont);
        widget_set_size_content(label_get_base(color_label_));
        widget_set_align(label_get_base(color_label_), AlignTopMid);
        pattern_label_ = label_alloc(app_window_);
        label_set_font(pattern_label_, kFont);
        widget_set_align(label_get_base(pattern_label_), AlignBottomMid);
        // The canvas takes its size from the display's own parameters, and redraw hands the same
        // two numbers to the patterns.
        const GuiDisplayParameters* back = gui_display_get_parameters(GuiDisplayIdBack);
        width_ = int32_t(back->width);
        height_ = int32_t(back->height);
        canvas_ =
            canvas_alloc(gui_get_root(gui_, GuiLayerIdSystem, GuiDisplayIdBack), width_, height_);
    }

    ~BackDisplayTestApp() {
        const GuiLock lock{gui_};
        // Only the canvas and the window are freed by name; both labels were allocated under the
        // window.
        canvas_free(canvas_);
        widget_free(app_window_);
    }

private:
    friend TestPictureApp;

    void on_action(uint8_t action) { choice_.apply(action); }

    void redraw() {
        const GuiLock lock{gui_};
        canvas_draw_begin(canvas_);
        canvas_clear(canvas_);
        // Set anew for each picture, because the checker and the gradients leave the width at 0
        // and the random lines set none of their own.
        canvas_set_line_width(canvas_, 1);
        back_display_test_draw(canvas_, width_, height_, choice_.pattern, choice_.color, random_);
        canvas_draw_end(canvas_);
        // Only a change is written: a label that is given its text anew starts its sway anew.
        if (shown_color_ != choice_.color) {
            shown_color_ = choice_.color;
            // The index counts down from the brightest, so it is turned round first: index 0 gives
            // 15 steps and 100%, index 5 gives 10 steps and 67%, index 15 gives 0%.
            const float percent =
                float(BackDisplayTestColorCount - 1 - choice_.color) * kPercentPerLevel;
            label_set_text_fmt(color_label_, "Color: %.0f%%", double(percent));
        }
        if (shown_pattern_ != choice_.pattern) {
            shown_pattern_ = choice_.pattern;
            show_pattern_name();
        }
    }

    /// Under the UI lock.
    void show_pattern_name() {
        Widget* label = label_get_base(pattern_label_);
        // A wide name shown earlier has left a fixed width and scrolling behind. Both are undone
        // before the new text is measured, or the width read below would be the matrix's and not
        // the text's.
        label_set_long_content_mode(pattern_label_, LabelLongContentModeWrap);
        widget_set_size_content(label);
        label_set_text_fmt(pattern_label_, "Pattern: %s",
                           back_display_test_pattern_name(choice_.pattern));
        // LVGL puts layout off until later, so without this call the width read next would still
        // be that of the old text.
        lv_obj_update_layout(label);
        // A name exactly as wide as the matrix still fits and stays at rest.
        if (lv_obj_get_width(label) <= int32_t(kFrontDisplayWidth)) return;
        widget_set_width(label, kFrontDisplayWidth);
        label_set_long_content_mode(pattern_label_, LabelLongContentModeScroll);
    }

    Widget* app_window_ = nullptr;
    Label* color_label_ = nullptr;
    Label* pattern_label_ = nullptr;
    // Both start empty, and an empty optional equals no value, so the first redraw writes both
    // labels.
    std::optional<BackDisplayTestColor> shown_color_;
    std::optional<BackDisplayTestPattern> shown_pattern_;
    Canvas* canvas_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    // Seeded once per instance; the noise patterns then carry the sequence on from one redraw to
    // the next.
    Xorshift32 random_{daxo_hal_random_get()};
    TestPictureChoice<BackDisplayTestPattern, BackDisplayTestPatternCount, BackDisplayTestColor,
                      BackDisplayTestColorCount>
        choice_{BackDisplayTestPatternFill, BackDisplayTestColor15};
};

}  // namespace

int32_t back_display_test(void*) {
    std::make_unique<BackDisplayTestApp>()->run();  // Off the thread's small stack.
    return 0;
}
