/*
 * Builds the timer's widgets on the front and its card on the back, and passes the state of a
 * phase on to them. `timer_view_alloc` comes first; a phase then picks its label look once, and
 * ticks update progress and time together. The view is a plain set of pointers, so copies of it
 * refer to the same widgets.
 */
#include "applications/main/vesk/scenes/timer_view.h"

namespace vesk {

TimerView timer_view_alloc(Widget* front) {
    // The initializers run in this order, so the pause overlay is created last. LVGL draws later
    // siblings on top, which lets it cover the indicator and the label.
    const TimerView view{
        .indicator = timer_indicator_alloc(front),
        .label = timer_label_alloc(front),
        .pause_overlay = pause_overlay_alloc(front),
    };
    widget_set_align(timer_label_get_base(view.label), AlignTopRight);
    timer_label_hide(view.label, false);
    return view;
}

void timer_view_draw_label(const TimerView& view, VeskTimerLabelType type, bool is_over_theme) {
    timer_label_set_preset(view.label, &vesk_timer_label_presets[type]);
    timer_label_enable_background(view.label, is_over_theme);
    // Over a theme the label's visibility is left as it is, since the scene decides it.
    if (!is_over_theme) timer_label_show(view.label, false);
}

void timer_view_show_time(const TimerView& view, float progress, uint32_t left_s) {
    timer_indicator_set_progress(view.indicator, progress);
    timer_label_set_time(view.label, left_s);
}

MirrorCard* timer_card_alloc(Widget* back) {
    MirrorCard* card = mirror_card_alloc(back);
    mirror_card_set_header_text(card, "ACTIVE");
    mirror_card_set_footer_secondary_text(card, "LEFT");
    Widget* base = mirror_card_get_base(card);
    widget_set_align(base, AlignCenter);
    widget_set_margin(base, 0, 0, 2, 2);
    widget_set_visible(base, false);
    return card;
}

}  // namespace vesk
