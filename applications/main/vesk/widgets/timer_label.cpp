#include "applications/main/vesk/widgets/timer_label.h"

#include <cinttypes>
#include <utility>

#include "applications/main/vesk/widgets/drawing.h"
#include "applications/services/font_registry/font_registry.h"

namespace {

constexpr int32_t kWidthPx = 40;
constexpr int32_t kTextLeftPx = 10;
constexpr uint32_t kHourS = 3600;
constexpr uint32_t kCondensedFromS = 10 * kHourS;
constexpr uint32_t kCountdownFromS = 4;

// The text's colour is a place on one scale, so that any change of it replaces the one before.
constexpr int32_t kTintWhite = 0;
constexpr int32_t kTintBase = 255;
constexpr int32_t kTintBlink = 510;

}  // namespace

struct TimerLabel : Widget {
    TimerLabel() {
        lv_obj_remove_flag(this, LV_OBJ_FLAG_SCROLLABLE);
        lv_obj_add_flag(backdrop, LV_OBJ_FLAG_HIDDEN);
        lv_obj_set_style_bg_grad_stop(backdrop, 63, LV_PART_MAIN);

        lv_obj_set_x(text_, kTextLeftPx);
        lv_obj_set_style_pad_column(time_row_, 1, LV_PART_MAIN);
        lv_obj_set_style_margin_top(time_row_, -1, LV_PART_MAIN);
        lv_obj_set_style_margin_bottom(time_row_, -2, LV_PART_MAIN);
        lv_obj_set_style_text_font(seconds_, small_, LV_PART_MAIN);
        lv_obj_set_style_text_font(time_, regular_, LV_PART_MAIN);
    }

    void set_time(uint32_t time_s) {
        const uint32_t hours = time_s / kHourS;
        const uint32_t minutes = time_s % kHourS / 60;
        const uint32_t seconds = time_s % 60;
        if (hours == 0) {
            lv_label_set_text_fmt(time_, "%02" PRIu32 ":%02" PRIu32, minutes, seconds);
        } else {
            lv_label_set_text_fmt(time_, "%" PRIu32 ":%02" PRIu32, hours, minutes);
            lv_label_set_text_fmt(seconds_, "%02" PRIu32, seconds);
        }
        lv_obj_set_flag(seconds_, LV_OBJ_FLAG_HIDDEN, hours == 0);
        // The library takes any font that is set as a new one, which measures the text anew.
        const bool condensed = time_s >= kCondensedFromS;
        if (std::exchange(is_condensed_, condensed) != condensed) {
            lv_obj_set_style_text_font(time_, condensed ? condensed_ : regular_, LV_PART_MAIN);
        }
        tint_for(time_s);
    }

    void set_hidden(bool hidden, bool animated) {
        if (hidden == is_hidden_) return;
        is_hidden_ = hidden;

        const int32_t x = hidden ? kWidthPx : 0;
        const lv_opa_t opacity = hidden ? LV_OPA_TRANSP : LV_OPA_COVER;
        if (!animated) {
            lv_anim_delete(backdrop, nullptr);
            lv_anim_delete(text_, nullptr);
            apply_x(backdrop, x);
            return apply_opacity(text_, opacity);
        }

        lv_anim_t slide;
        lv_anim_init(&slide);
        lv_anim_set_var(&slide, backdrop);
        lv_anim_set_exec_cb(&slide, apply_x);
        lv_anim_set_path_cb(&slide, lv_anim_path_custom_bezier3);
        lv_anim_set_bezier3_param(&slide, 102, 512, 358, 1024);
        lv_anim_set_values(&slide, lv_obj_get_style_x(backdrop, LV_PART_MAIN), x);
        lv_anim_set_duration(&slide, 667);
        lv_anim_start(&slide);

        lv_anim_t fade;
        lv_anim_init(&fade);
        lv_anim_set_var(&fade, text_);
        lv_anim_set_exec_cb(&fade, apply_opacity);
        lv_anim_set_values(&fade, lv_obj_get_style_opa(text_, LV_PART_MAIN), opacity);
        lv_anim_set_duration(&fade, 333);
        if (!hidden) lv_anim_set_delay(&fade, 250);  // Until the backdrop is behind the text.
        lv_anim_start(&fade);
    }

    lv_obj_t* backdrop = make_shade(this, {lv_color_white(), lv_color_black()});
    lv_color_t base_color = lv_color_white();
    lv_color_t blink_color = lv_color_white();

private:
    void tint_for(uint32_t time_s) {
        constexpr lv_anim_exec_xcb_t kApply = apply_method<&TimerLabel::set_tint>;
        lv_anim_t tint;
        lv_anim_init(&tint);
        lv_anim_set_var(&tint, this);
        lv_anim_set_exec_cb(&tint, kApply);
        if (time_s > kCountdownFromS) {
            lv_anim_delete(this, kApply);
            return set_tint(kTintWhite);
        }
        if (time_s == kCountdownFromS) {
            lv_anim_set_values(&tint, kTintWhite, kTintBase);
            lv_anim_set_duration(&tint, 1000);
        } else {
            lv_anim_set_values(&tint, kTintBase, kTintBlink);
            lv_anim_set_duration(&tint, 333);
            lv_anim_set_reverse_duration(&tint, 667);
        }
        lv_anim_start(&tint);
    }

    void set_tint(int32_t tint) {
        const lv_color_t color = tint <= kTintBase
                                     ? lv_color_mix(base_color, lv_color_white(), tint)
                                     : lv_color_mix(blink_color, base_color, tint - kTintBase);
        for (lv_obj_t* label : {time_, seconds_, caption_}) {
            lv_obj_set_style_text_color(label, color, LV_PART_MAIN);
        }
    }

    Font regular_{kFontRegular7};
    Font condensed_{kFontCondensed7};
    Font small_{kFontSuperscript7};
    lv_obj_t* text_ = make_box(this, LV_FLEX_FLOW_COLUMN);
    lv_obj_t* time_row_ = make_box(text_, LV_FLEX_FLOW_ROW);
    lv_obj_t* time_ = make_white_label(time_row_);
    lv_obj_t* seconds_ = make_white_label(time_row_);
    lv_obj_t* caption_ = make_white_label(text_, "LEFT");
    bool is_hidden_ = false;
    bool is_condensed_ = false;
};

constinit const lv_obj_class_t timer_label_lvgl_class = widget_class<TimerLabel>({
    .name = "widget-timer-label",
    .width_def = kWidthPx,
    .height_def = LV_PCT(100),
});

TimerLabel* timer_label_alloc(Widget* parent) {
    return widget_create<TimerLabel>(timer_label_lvgl_class, parent);
}

void timer_label_free(TimerLabel* label) {
    widget_free(label);
}

Widget* timer_label_get_base(TimerLabel* label) {
    return required(label);
}

void timer_label_set_time(TimerLabel* label, uint32_t time_s) {
    required(label)->set_time(time_s);
}

void timer_label_set_preset(TimerLabel* label, const TimerLabelPreset* preset) {
    daxo_check(label && preset);
    label->base_color = to_lv_color(preset->countdown_colors.base);
    label->blink_color = to_lv_color(preset->countdown_colors.blink);
}

void timer_label_enable_background(TimerLabel* label, bool enable) {
    lv_obj_set_flag(required(label)->backdrop, LV_OBJ_FLAG_HIDDEN, !enable);
}

void timer_label_show(TimerLabel* label, bool enable_animation) {
    required(label)->set_hidden(false, enable_animation);
}

void timer_label_hide(TimerLabel* label, bool enable_animation) {
    required(label)->set_hidden(true, enable_animation);
}
