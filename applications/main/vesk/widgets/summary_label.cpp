/*
 * Holds a message and a row with a tick and a count in one place, and cross-fades between them.
 * Two pointers say which of the two comes and which goes; they swap at the end of each fade, so
 * every completed switch goes the other way. Setting the count shows the row at once, which is the
 * state the first switch starts from.
 */
#include "applications/main/vesk/widgets/summary_label.h"

#include <cinttypes>
#include <utility>

#include "applications/main/vesk/widgets/drawing.h"

namespace {

constexpr char kTickPath[] = "/ext/apps_assets/vesk/images/tick_red_6x5.image";
// At opacity 0 the offset is (0 - 255) / 32, which truncates to 7 pixels up; at 255 it is 0.
constexpr int32_t kOpacityPerPx = 32;

/// What is fainter also stands higher.
void set_presence(lv_obj_t* obj, int32_t opacity) {
    apply_opacity(obj, opacity);
    lv_obj_set_style_translate_y(obj, (opacity - LV_OPA_COVER) / kOpacityPerPx, LV_PART_MAIN);
}

}  // namespace

struct SummaryLabel : Widget {
    SummaryLabel() {
        make_flex_row(cycles_row_);
        lv_obj_set_style_pad_column(cycles_row_, 2, LV_PART_MAIN);
        lv_obj_center(cycles_row_);
        // Until a count is set, only the message is to be seen.
        apply_opacity(cycles_row_, LV_OPA_TRANSP);
        show_image(tick_, kTickPath);
    }

    void set_cycles_count(uint32_t count) {
        lv_label_set_text_fmt(cycles_, "%" PRIu32 "/%" PRIu32, count, count);
        apply_opacity(cycles_row_, LV_OPA_COVER);
        apply_opacity(message_, LV_OPA_TRANSP);
    }

    void switch_display() {
        lv_anim_t change;
        lv_anim_init(&change);
        lv_anim_set_var(&change, this);
        lv_anim_set_exec_cb(&change, apply_method<&SummaryLabel::cross_fade>);
        lv_anim_set_user_data(&change, this);
        // Roles change only when a fade has run to its end. One that is cut short leaves them as
        // they were, so the next switch runs in the same direction again.
        lv_anim_set_completed_cb(&change, [](lv_anim_t* anim) {
            auto* label = static_cast<SummaryLabel*>(lv_anim_get_user_data(anim));
            std::swap(label->coming_, label->going_);
        });
        lv_anim_set_path_cb(&change, lv_anim_path_ease_in_out);
        lv_anim_set_values(&change, 0, LV_OPA_COVER);
        lv_anim_set_duration(&change, 250);
        lv_anim_start(&change);
    }

private:
    void cross_fade(int32_t opacity) {
        // The two opacities add up to 255. At 64 the coming one is 5 pixels up and the going one,
        // at 191, is 2 pixels up.
        set_presence(coming_, opacity);
        set_presence(going_, LV_OPA_COVER - opacity);
    }

    // Members are initialised in this order, so the row must stand before its children and before
    // the pointers to it.
    lv_obj_t* cycles_row_ = make_box(this, LV_FLEX_FLOW_ROW);
    lv_obj_t* tick_ = lv_image_create(cycles_row_);
    lv_obj_t* cycles_ = make_white_label(cycles_row_);
    lv_obj_t* message_ = make_white_label(this, "Well done!");
    // These roles fit the state after set_cycles_count(): the row is shown and the message is
    // next.
    lv_obj_t* coming_ = message_;
    lv_obj_t* going_ = cycles_row_;
};

constinit const lv_obj_class_t summary_label_lvgl_class = widget_class<SummaryLabel>({
    .name = "widget-summary-label",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
});

SummaryLabel* summary_label_alloc(Widget* parent) {
    return widget_create<SummaryLabel>(summary_label_lvgl_class, parent);
}

void summary_label_free(SummaryLabel* label) {
    widget_free(label);
}

Widget* summary_label_get_base(SummaryLabel* label) {
    return required(label);
}

void summary_label_set_cycles_count(SummaryLabel* label, uint32_t cycles_count) {
    required(label)->set_cycles_count(cycles_count);
}

void summary_label_switch_display(SummaryLabel* label) {
    required(label)->switch_display();
}
