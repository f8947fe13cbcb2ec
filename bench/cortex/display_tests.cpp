// The diagnostic apps' test pictures: the dearest of each display's patterns, drawn and rendered.
#include <algorithm>

#include "applications/debug/back_display_test/patterns/back_patterns.h"
#include "applications/debug/front_display_test/patterns/front_patterns.h"
#include "applications/services/back_display/back_display.h"
#include "applications/services/front_display/front_display.h"
#include "applications/services/gui/widget_class.h"
#include "bench/cortex/count.h"
#include "bench/cortex/screen.h"

namespace {

/// The most instructions that one frame of any pattern took, each pattern drawn a few times so that
/// the animated ones show more than their first frame.
template <typename Pattern, typename Draw>
void heaviest(const char* figure, double at_most, bench::Screen& screen, Canvas* canvas,
              Pattern count, Draw&& draw) {
    constexpr int kFramesEach = 4;
    uint64_t most = 0;
    for (int pattern = 0; pattern < count; ++pattern) {
        for (int frame = 0; frame < kFramesEach; ++frame) {
            bench::Meter meter;
            meter.start();
            canvas_draw_begin(canvas);
            canvas_clear(canvas);
            draw(Pattern(pattern));
            canvas_draw_end(canvas);
            screen.draw();
            meter.stop();
            most = std::max(most, meter.instructions());
        }
    }
    bench::report(figure, most, at_most);
}

Widget* sheet(bench::Screen& screen) {
    Widget* widget = widget_create<Widget>(widget_lvgl_class, screen.root);
    lv_obj_set_size(widget, LV_PCT(100), LV_PCT(100));
    return widget;
}

uint8_t front_frame[kFrontDisplayFrameSize];
uint8_t back_frame[kBackDisplayFrameSize];

}  // namespace

BENCH_CASE(FrontDisplayTestPatterns, 4096) {
    bench::Screen screen(kFrontDisplayWidth, kFrontDisplayHeight, LV_COLOR_FORMAT_RGB888,
                         front_frame, GuiDisplayIdFront);
    Canvas* canvas = canvas_alloc(sheet(screen), kFrontDisplayWidth, kFrontDisplayHeight);
    Xorshift32 random{1};
    heaviest("display test: the dearest front pattern, drawn and rendered", 400'000, screen, canvas,
             FrontDisplayTestPatternCount, [&](FrontDisplayTestPattern pattern) {
                 front_display_test_draw(canvas, kFrontDisplayWidth, kFrontDisplayHeight, pattern,
                                         FrontDisplayTestColorWhite, random);
             });
    canvas_free(canvas);
}

BENCH_CASE(BackDisplayTestPatterns, 4096) {
    bench::Screen screen(kBackDisplayWidth, kBackDisplayHeight, LV_COLOR_FORMAT_L8, back_frame,
                         GuiDisplayIdBack);
    Canvas* canvas = canvas_alloc(sheet(screen), kBackDisplayWidth, kBackDisplayHeight);
    Xorshift32 random{1};
    heaviest("display test: the dearest back pattern, drawn and rendered", 1'000'000, screen,
             canvas, BackDisplayTestPatternCount, [&](BackDisplayTestPattern pattern) {
                 canvas_set_line_width(canvas, 1);
                 back_display_test_draw(canvas, kBackDisplayWidth, kBackDisplayHeight, pattern,
                                        BackDisplayTestColor15, random);
             });
    canvas_free(canvas);
}
