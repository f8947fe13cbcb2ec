#include "applications/main/vesk/animate_pos.h"

#include "applications/main/vesk/widgets/drawing.h"

namespace {

struct Slide {
    lv_anim_exec_xcb_t apply;
    lv_anim_bezier3_para_t curve;
    uint32_t delay_ms;
};

void start(const Slide& slide, Widget* widget, int32_t from, int32_t to, uint32_t time_ms) {
    const auto& [x1, y1, x2, y2] = slide.curve;
    lv_anim_t anim;
    lv_anim_init(&anim);
    lv_anim_set_var(&anim, required(widget));
    lv_anim_set_exec_cb(&anim, slide.apply);
    lv_anim_set_path_cb(&anim, lv_anim_path_custom_bezier3);
    lv_anim_set_bezier3_param(&anim, x1, y1, x2, y2);
    lv_anim_set_values(&anim, from, to);
    lv_anim_set_duration(&anim, time_ms);
    lv_anim_set_delay(&anim, slide.delay_ms);
    lv_anim_start(&anim);
}

}  // namespace

void animate_pos_x(Widget* widget, int32_t from, int32_t to, uint32_t time_ms) {
    start({apply_x, {102, 307, 307, 1024}, 0}, widget, from, to, time_ms);
}

void animate_pos_y(Widget* widget, int32_t from, int32_t to, uint32_t time_ms) {
    start({apply_y, {512, 0, 512, 2560}, 10}, widget, from, to, time_ms);
}
