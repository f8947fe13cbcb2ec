/*
 * Builds a row of hidden segments and lights them from left to right. One animation walks over the
 * segment indexes, and each index it reaches starts two more: the segment fades in while a white
 * flash on it comes and goes. The segments are found again by their child index, so nothing else
 * may be added to the view before them. The end of the last segment's fade calls the completed
 * callback.
 */
#include "applications/main/vesk/widgets/summary_view.h"

#include <algorithm>

#include "applications/main/vesk/widgets/drawing.h"
#include "lib/daxo/bind.h"

namespace {

// Longer runs are cut to this: 20 cycles also show 10 segments.
constexpr uint32_t kMaxSegments = 10;
constexpr int32_t kBarWidthPx = 70;
constexpr int32_t kBarHeightPx = 7;
constexpr int32_t kRiseMs = 340;

constexpr Gradient kTrack = hex_gradient(0x4F4B4B, 0x2C2C2C);
constexpr Gradient kSegment = hex_gradient(0xF4001D, 0x580000);
constexpr Gradient kFlash = hex_gradient(0xFFFFFF, 0xFFFFFF);

/// Each segment adds less than the one before, so that a long run is not tedious.
constexpr int32_t sequence_ms(int32_t segments) {
    int32_t total_ms = 500;
    // One segment gives 500 ms, two give 840, three 1010 and four 1123. From the fourth addition
    // on it is 85 ms each time, so ten give 1633.
    for (int32_t i = 1; i < segments; ++i) total_ms += std::max<int32_t>(85, 340 / i);
    return total_ms;
}

}  // namespace

struct SummaryView : Widget {
    SummaryView() {
        lv_obj_set_flex_flow(this, LV_FLEX_FLOW_ROW);
        set_gradient(this, kTrack);
        lv_obj_set_style_bg_grad_dir(this, LV_GRAD_DIR_VER, LV_PART_MAIN);
        lv_obj_set_style_bg_opa(this, LV_OPA_COVER, LV_PART_MAIN);
        lv_obj_set_style_radius(this, 2, LV_PART_MAIN);
        lv_obj_set_style_clip_corner(this, true, LV_PART_MAIN);
    }

    void set_cycles_count(uint32_t cycles) {
        // The count is a divisor below, so it must not be zero.
        daxo_check(cycles > 0);
        count_ = std::min(cycles, kMaxSegments);
        for (int32_t i = 0; i < count_; ++i) {
            lv_obj_t* segment =
                make_panel(this, kBarWidthPx / count_, kBarHeightPx, LV_GRAD_DIR_VER, kSegment);
            lv_obj_t* flash =
                make_panel(segment, lv_pct(100), lv_pct(100), LV_GRAD_DIR_NONE, kFlash);
            // The flash shows through its segment, so it is no brighter than the segment so far.
            apply_opacity(segment, LV_OPA_TRANSP);
            apply_opacity(flash, LV_OPA_TRANSP);
        }

        lv_anim_t sequence;
        lv_anim_init(&sequence);
        lv_anim_set_var(&sequence, this);
        lv_anim_set_exec_cb(&sequence, apply_method<&SummaryView::light_up_to>);
        // Starts slowly and speeds up, so the later segments follow each other more closely.
        lv_anim_set_path_cb(&sequence, lv_anim_path_ease_in);
        lv_anim_set_values(&sequence, 0, count_ - 1);
        lv_anim_set_duration(&sequence, sequence_ms(count_));
        // Without this the first segment would light up at once instead of after the delay.
        lv_anim_set_early_apply(&sequence, false);
        lv_anim_set_delay(&sequence, 500);
        lv_anim_start(&sequence);
    }

    daxo::Callback<void()> completed_callback;

private:
    /// A late frame makes the sequence skip indexes, whose segments must light up all the same.
    void light_up_to(int32_t index) {
        while (lit_ <= index) light(lit_++);
    }

    void light(int32_t index) {
        lv_obj_t* segment = lv_obj_get_child(this, index);
        lv_anim_t flash;
        lv_anim_init(&flash);
        // The flash is the only child of its segment, hence index 0.
        lv_anim_set_var(&flash, lv_obj_get_child(segment, 0));
        lv_anim_set_exec_cb(&flash, apply_opacity);
        lv_anim_set_values(&flash, 0, LV_OPA_COVER);
        lv_anim_set_duration(&flash, kRiseMs / 2);
        // Up and back take 170 ms each, together as long as the rise. At the flash's peak the
        // segment is about half opaque; at the end the flash is gone and the segment is full.
        lv_anim_set_reverse_duration(&flash, kRiseMs / 2);
        lv_anim_start(&flash);

        lv_anim_t rise;
        lv_anim_init(&rise);
        lv_anim_set_var(&rise, segment);
        lv_anim_set_exec_cb(&rise, apply_opacity);
        lv_anim_set_user_data(&rise, this);
        lv_anim_set_values(&rise, 0, LV_OPA_COVER);
        lv_anim_set_duration(&rise, kRiseMs);
        // Segments may still be rising when the next one starts. All rises last equally long, so
        // the last to start is the last to end. With ten segments that is about 500 + 1633 + 340 =
        // 2473 ms after the count was set.
        if (index == count_ - 1) {
            lv_anim_set_completed_cb(&rise, [](lv_anim_t* anim) {
                const auto* view = static_cast<SummaryView*>(lv_anim_get_user_data(anim));
                // Looked up only now, so the callback may also be set after the sequence has
                // started.
                if (view->completed_callback) view->completed_callback();
            });
        }
        lv_anim_start(&rise);
    }

    int32_t count_ = 0;
    // The next index to light. It only grows, so no segment is lit twice.
    int32_t lit_ = 0;
};

constinit const lv_obj_class_t summary_view_lvgl_class = widget_class<SummaryView>({
    .name = "widget-summary-view",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
});

SummaryView* summary_view_alloc(Widget* parent) {
    return widget_create<SummaryView>(summary_view_lvgl_class, parent);
}

void summary_view_free(SummaryView* view) {
    widget_free(view);
}

Widget* summary_view_get_base(SummaryView* view) {
    return required(view);
}

void summary_view_set_cycles_count(SummaryView* view, uint32_t cycles_count) {
    required(view)->set_cycles_count(cycles_count);
}

void summary_view_set_completed_callback(SummaryView* view, SummaryViewCallback callback,
                                         void* context) {
    required(view)->completed_callback = {callback, context};
}
