/*
 * Shows a count beside its total and rolls the count in from the number before it. Both numbers
 * stand one above the other in a box that is cut to the height of one line, so the roll is a plain
 * scroll from the lower label to the upper one. The free functions check the handle and pass the
 * call on to the widget.
 */
#include "applications/main/vesk/widgets/progress_counter.h"

#include <cinttypes>

#include "applications/main/vesk/widgets/drawing.h"

struct ProgressCounter : Widget {
    ProgressCounter() {
        lv_obj_set_flex_flow(this, LV_FLEX_FLOW_ROW);
        lv_obj_add_flag(roller_, LV_OBJ_FLAG_SCROLLABLE);
        lv_obj_set_flex_align(roller_, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_END, LV_FLEX_ALIGN_END);
    }

    void set_values(uint32_t done, uint32_t total) {
        // Zero has no number before it: done - 1 would wrap round to 4294967295.
        daxo_check(done > 0);
        lv_label_set_text_fmt(done_, "%" PRIu32, done);
        lv_label_set_text_fmt(previous_, "%" PRIu32, done - 1);
        lv_label_set_text_fmt(total_, "/%" PRIu32, total);

        // The labels have new texts, so the layout must be brought up to date before a height is
        // read and a position scrolled to.
        lv_obj_update_layout(this);
        lv_obj_set_height(roller_, lv_obj_get_height(total_));
        lv_obj_scroll_to_view(previous_, LV_ANIM_OFF);

        // Serves as a timer only: it has no exec callback, and its end, after the delay of 500 ms,
        // starts the visible scroll. With the label as its var, LVGL drops it when the label is
        // deleted.
        lv_anim_t roll;
        lv_anim_init(&roll);
        lv_anim_set_var(&roll, done_);
        lv_anim_set_user_data(&roll, done_);
        lv_anim_set_completed_cb(&roll, [](lv_anim_t* anim) {
            lv_obj_scroll_to_view(static_cast<lv_obj_t*>(lv_anim_get_user_data(anim)), LV_ANIM_ON);
        });
        lv_anim_set_duration(&roll, 0);
        lv_anim_set_delay(&roll, 500);
        lv_anim_start(&roll);
    }

private:
    lv_obj_t* roller_ = make_box(this, LV_FLEX_FLOW_COLUMN);
    lv_obj_t* done_ = make_white_label(roller_);
    lv_obj_t* previous_ = make_white_label(roller_);
    lv_obj_t* total_ = make_white_label(this);
};

constinit const lv_obj_class_t progress_counter_lvgl_class = widget_class<ProgressCounter>({
    .name = "widget-progress-counter",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
});

ProgressCounter* progress_counter_alloc(Widget* parent) {
    return widget_create<ProgressCounter>(progress_counter_lvgl_class, parent);
}

void progress_counter_free(ProgressCounter* counter) {
    widget_free(counter);
}

Widget* progress_counter_get_base(ProgressCounter* counter) {
    return required(counter);
}

void progress_counter_set_values(ProgressCounter* counter, uint32_t done, uint32_t total) {
    required(counter)->set_values(done, total);
}
