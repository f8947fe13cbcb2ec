#include "applications/main/vesk/widgets/progress_view.h"

#include <algorithm>

#include "applications/main/vesk/widgets/drawing.h"

namespace {

/// Work and rest, for 1 to 7 cycles: with the gaps they fill the display. More cycles scroll.
constexpr uint8_t kWidthsPx[][2] = {{72, 0}, {31, 8}, {18, 7}, {12, 6}, {8, 6}, {7, 4}, {6, 3}};
constexpr int32_t kHeightPx = 3;

constexpr Gradient kDone[2] = {hex_gradient(0xFF0002, 0x9B0000), hex_gradient(0x00E96B, 0x00833D)};
constexpr Gradient kNext[2] = {hex_gradient(0xFE567A, 0xE80919), hex_gradient(0x00FB91, 0x00FB91)};
constexpr Gradient kToCome = hex_gradient(0x656C6F, 0x656C6F);
constexpr Gradient kCover = hex_gradient(0x9FAAAF, 0x656C6F);

constexpr uint32_t kLastUnscrolledIdx = 5;
constexpr uint32_t kPhasesAhead = 7;
constexpr uint32_t kScrollDelayMs = 600;
constexpr uint32_t kMotionDelayMs = 1000;

Gradient darkened(const Gradient& gradient) {
    return {lv_color_darken(gradient.from, LV_OPA_50), lv_color_darken(gradient.to, LV_OPA_50)};
}

/// Covers the bar in grey, and then uncovers it from the left.
void fill_up(lv_obj_t* bar) {
    lv_obj_t* cover = make_panel(bar, lv_pct(100), lv_pct(100), LV_GRAD_DIR_HOR, kCover);
    lv_obj_set_align(cover, LV_ALIGN_TOP_RIGHT);
    lv_anim_t shrink;
    lv_anim_init(&shrink);
    lv_anim_set_var(&shrink, cover);
    lv_anim_set_exec_cb(&shrink, [](void* obj, int32_t percent) {
        lv_obj_set_width(static_cast<lv_obj_t*>(obj), lv_pct(percent));
    });
    lv_anim_set_values(&shrink, 100, 0);
    lv_anim_set_duration(&shrink, 333);
    lv_anim_set_delay(&shrink, kMotionDelayMs);
    lv_anim_start(&shrink);
}

/// The bar's colour, from grey at 0 to its highlight at 255.
void light(void* bar, int32_t weight) {
    // Bars alternate work and rest from the first, as set_progress() makes them.
    const Gradient& lit = kNext[lv_obj_get_index(static_cast<lv_obj_t*>(bar)) % 2];
    set_gradient(static_cast<lv_obj_t*>(bar), {lv_color_mix(lit.from, kToCome.from, weight),
                                               lv_color_mix(lit.to, kToCome.to, weight)});
}

/// One way of a pulse: to the highlight quickly, or back to grey slowly, each on its own curve.
/// Each way is an animation of its own that starts the other when it ends, so the pulse knows
/// which way it is going.
void pulse(lv_obj_t* bar, bool to_highlight, uint32_t delay_ms) {
    lv_anim_t way;
    lv_anim_init(&way);
    lv_anim_set_var(&way, bar);
    lv_anim_set_user_data(&way, bar);
    lv_anim_set_exec_cb(&way, light);
    lv_anim_set_path_cb(&way, lv_anim_path_custom_bezier3);
    if (to_highlight) {
        lv_anim_set_values(&way, 0, 255);
        lv_anim_set_duration(&way, 500);
        lv_anim_set_bezier3_param(&way, 204, 0, 716, 1024);
        lv_anim_set_completed_cb(&way, [](lv_anim_t* anim) {
            pulse(static_cast<lv_obj_t*>(lv_anim_get_user_data(anim)), false, 0);
        });
    } else {
        lv_anim_set_values(&way, 255, 0);
        lv_anim_set_duration(&way, 1500);
        lv_anim_set_bezier3_param(&way, 716, 0, 204, 1024);
        lv_anim_set_completed_cb(&way, [](lv_anim_t* anim) {
            pulse(static_cast<lv_obj_t*>(lv_anim_get_user_data(anim)), true, 0);
        });
    }
    lv_anim_set_delay(&way, delay_ms);
    // Each way after the first goes on from the value that the one before it left.
    lv_anim_set_early_apply(&way, delay_ms > 0);
    lv_anim_start(&way);
}

/// Pulses the bar between grey and its highlight until it is deleted.
void blink(lv_obj_t* bar) {
    pulse(bar, true, kMotionDelayMs);
}

}  // namespace

struct ProgressView : Widget {
    ProgressView() {
        lv_obj_set_flex_flow(this, LV_FLEX_FLOW_ROW);
        lv_obj_set_style_pad_column(this, 1, LV_PART_MAIN);
    }

    using Events = gfx::EventCodes<LV_EVENT_SCROLL_BEGIN>;
    template <lv_event_code_t>
    void on_event(lv_event_t* event) {
        if (lv_anim_t* anim = lv_event_get_scroll_anim(event)) {
            lv_anim_set_delay(anim, kScrollDelayMs);
        }
    }

    void set_progress(uint32_t ended_idx, uint32_t cycles, bool wait_next) {
        daxo_check(cycles > 0);
        const auto& widths_px = kWidthsPx[std::min<size_t>(cycles, std::size(kWidthsPx)) - 1];
        const uint32_t last_idx = 2 * (cycles - 1);

        for (uint32_t i = 0; i <= last_idx; ++i) {
            const size_t kind = i % 2;
            lv_obj_t* bar = make_panel(this, widths_px[kind], kHeightPx, LV_GRAD_DIR_VER, kToCome);
            lv_obj_set_style_radius(bar, 1, LV_PART_MAIN);
            if (i <= ended_idx) set_gradient(bar, wait_next ? darkened(kDone[kind]) : kDone[kind]);
            if (!wait_next && i == ended_idx) fill_up(bar);
            if (wait_next && i == ended_idx + 1) blink(bar);
        }

        if (ended_idx <= kLastUnscrolledIdx) return;
        const uint32_t shown_idx = std::min(last_idx, ended_idx + kPhasesAhead);
        lv_obj_scroll_to_view(lv_obj_get_child(this, shown_idx), !wait_next);
    }
};

constinit const lv_obj_class_t progress_view_lvgl_class = widget_class<ProgressView>({
    .name = "widget-progress-view",
    .height_def = LV_SIZE_CONTENT,
});

ProgressView* progress_view_alloc(Widget* parent) {
    return widget_create<ProgressView>(progress_view_lvgl_class, parent);
}

void progress_view_free(ProgressView* view) {
    widget_free(view);
}

Widget* progress_view_get_base(ProgressView* view) {
    return required(view);
}

void progress_view_set_progress(ProgressView* view, uint32_t interval_idx, uint32_t cycles_count,
                                bool wait_next) {
    required(view)->set_progress(interval_idx, cycles_count, wait_next);
}
