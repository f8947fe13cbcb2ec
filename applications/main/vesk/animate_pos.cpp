#include "applications/main/vesk/animate_pos.h"

#include "applications/main/vesk/widgets/drawing.h"

namespace {

struct Slide {
    lv_anim_exec_xcb_t apply;
    lv_anim_bezier3_para_t curve;
    int32_t delay_ms;
};

void start(const Slide& slide, Widget* widget, int32_t from, int32_t to, uint32_t time_ms) {
    const lv_anim_t anim{
        .var = required(widget),
        .exec_cb = slide.apply,
        .path_cb = lv_anim_path_custom_bezier3,
        .start_value = from,
        .end_value = to,
        .duration = int32_t(time_ms),
        .act_time = -slide.delay_ms,
        .parameter = {slide.curve},
    };
    lv_anim_start(&anim);
}

}  // namespace

void animate_pos_x(Widget* widget, int32_t from, int32_t to, uint32_t time_ms) {
    start({apply_x, {102, 307, 307, 1024}, 0}, widget, from, to, time_ms);
}

void animate_pos_y(Widget* widget, int32_t from, int32_t to, uint32_t time_ms) {
    start({apply_y, {512, 0, 512, 2560}, 10}, widget, from, to, time_ms);
}
