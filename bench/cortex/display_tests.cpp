// The diagnostic apps' test pictures on the GUI's themed displays, where the apps draw them: each
// pattern as the first frame of its canvas and as the frames after it, the dearest of each counted.
#include <algorithm>

#include "applications/debug/back_display_test/patterns/back_patterns.h"
#include "applications/debug/front_display_test/patterns/front_patterns.h"
#include "applications/services/back_display/back_display.h"
#include "applications/services/front_display/front_display.h"
#include "applications/services/gui/modules/canvas.h"
#include "bench/cortex/count.h"
#include "bench/cortex/gui_displays.h"

namespace {

/// Each pattern's first frame on a new canvas, then each pattern's later frames, a few so that the
/// animated ones show more than their first: the dearest of each kind is reported.
template <typename Pattern, typename Draw>
void heaviest(const char* first_figure, const char* figure, double at_most, Widget* root,
              bench::GuiDisplays& gui, int32_t width, int32_t height, Pattern count, Draw&& draw) {
    constexpr int kFramesEach = 4;
    const auto show = [&](Canvas* canvas, Pattern pattern) {
        canvas_draw_begin(canvas);
        canvas_clear(canvas);
        draw(canvas, pattern);
        canvas_draw_end(canvas);
        gui.frame();
    };
    // Each figure's meters stand between its report and the one before, as the cycle model reads.
    for (const bool is_first : {true, false}) {
        uint64_t most = 0;
        for (int pattern = 0; pattern < count; ++pattern) {
            Canvas* canvas = nullptr;
            for (int frame = 0; frame <= (is_first ? 0 : kFramesEach); ++frame) {
                bench::Meter meter;
                const bool metered = is_first || frame > 0;
                if (metered) meter.start();
                if (!canvas) canvas = canvas_alloc(root, width, height);
                show(canvas, Pattern(pattern));
                if (!metered) continue;
                meter.stop();
                most = std::max(most, meter.instructions());
            }
            canvas_free(canvas);
            gui.settle();
        }
        if (is_first) {
            bench::report(first_figure, most);
        } else {
            bench::report(figure, most, at_most);
        }
    }
}

}  // namespace

BENCH_CASE_ON(FrontDisplayTestPatterns, bench::kGuiStack, bench::kGuiThread) {
    bench::GuiDisplays gui;
    gui.settle();
    Xorshift32 random{1};
    heaviest("display test, front: the dearest pattern's first frame",
             "display test: the dearest front pattern, drawn and rendered", 400'000,
             gui.root(GuiDisplayIdFront), gui, kFrontDisplayWidth, kFrontDisplayHeight,
             FrontDisplayTestPatternCount, [&](Canvas* canvas, FrontDisplayTestPattern pattern) {
                 front_display_test_draw(canvas, kFrontDisplayWidth, kFrontDisplayHeight, pattern,
                                         FrontDisplayTestColorWhite, random);
             });
}

BENCH_CASE_ON(BackDisplayTestPatterns, bench::kGuiStack, bench::kGuiThread) {
    bench::GuiDisplays gui;
    gui.settle();
    Xorshift32 random{1};
    // The app draws on the system layer, over the status bar.
    heaviest("display test, back: the dearest pattern's first frame",
             "display test: the dearest back pattern, drawn and rendered", 1'000'000,
             gui.root(GuiDisplayIdBack, GuiLayerIdSystem), gui, kBackDisplayWidth,
             kBackDisplayHeight, BackDisplayTestPatternCount,
             [&](Canvas* canvas, BackDisplayTestPattern pattern) {
                 canvas_set_line_width(canvas, 1);
                 back_display_test_draw(canvas, kBackDisplayWidth, kBackDisplayHeight, pattern,
                                        BackDisplayTestColor15, random);
             });
}
