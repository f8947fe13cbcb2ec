/*
 * Shows two columns in a row, each a phase's name above its length. Creating a column also starts
 * its one highlight, in which the colours go from grey to bright and back; the second column
 * starts later, so the light passes from work to rest. Setting the lengths changes just the text
 * and does not restart the highlight.
 */
#include "applications/main/vesk/widgets/overview_label.h"

#include <cinttypes>

#include "applications/main/vesk/widgets/drawing.h"
#include "applications/services/font_registry/font_registry.h"

namespace {

// The grey that both texts have before and after the highlight.
constexpr lv_color_t kUnlit = rgb_color(0x3F444D);

/// A phase's name above its length.
class Column {
public:
    Column(lv_obj_t* parent, const char* name, const lv_font_t* name_font, lv_color_t color,
           uint32_t delay_ms)
        : box_(make_box(parent, LV_FLEX_FLOW_COLUMN)), color_(color) {
        lv_obj_set_flex_align(box_, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER,
                              LV_FLEX_ALIGN_CENTER);
        // Both columns grow by the same factor, so they share the spare width of the row equally.
        lv_obj_set_flex_grow(box_, 1);
        lv_obj_set_style_pad_top(box_, 1, LV_PART_MAIN);
        lv_label_set_text(name_, name);
        lv_obj_set_style_text_font(name_, name_font, LV_PART_MAIN);
        lv_obj_set_content_height(name_, 5);
        lv_obj_set_style_text_font(length_, lv_theme_get_font_large(parent), LV_PART_MAIN);
        // Last, because the animation changes the labels set up above.
        light_up(delay_ms);
    }

    // Picks the shortest form: 45 gives "45m", 120 gives "2h" and 65 gives "1:05", with the
    // minutes padded to two digits. 0 gives "0m".
    void set_length(uint32_t time_mn) {
        const uint32_t hours = time_mn / 60;
        const uint32_t minutes = time_mn % 60;
        if (hours == 0) {
            lv_label_set_text_fmt(length_, "%" PRIu32 "m", minutes);
        } else if (minutes == 0) {
            lv_label_set_text_fmt(length_, "%" PRIu32 "h", hours);
        } else {
            lv_label_set_text_fmt(length_, "%" PRIu32 ":%02" PRIu32, hours, minutes);
        }
    }

private:
    // One highlight takes 250 ms up, 750 ms held and 250 ms down, 1250 ms after its delay. With
    // delays of 0 and 1000, work dims from 1000 to 1250 ms while rest lights up, and rest is done
    // at 2250 ms.
    void light_up(uint32_t delay_ms) {
        lv_anim_t highlight;
        lv_anim_init(&highlight);
        // LVGL drops an object's animations when it deletes the object, so the highlight cannot
        // outlive the box.
        lv_anim_set_var(&highlight, box_);
        // This kind of callback receives the animation and not just its `var`, which gives access
        // to the column in the user data.
        lv_anim_set_custom_exec_cb(&highlight, [](lv_anim_t* anim, int32_t level) {
            static_cast<Column*>(lv_anim_get_user_data(anim))->set_light(level);
        });
        // The animation keeps this address, so a column must not be copied or moved while it runs.
        lv_anim_set_user_data(&highlight, this);
        lv_anim_set_values(&highlight, 0, 255);
        lv_anim_set_duration(&highlight, 250);
        lv_anim_set_reverse_delay(&highlight, 750);
        lv_anim_set_reverse_duration(&highlight, 250);
        lv_anim_set_delay(&highlight, delay_ms);
        lv_anim_start(&highlight);
    }

    // From 0, both texts grey, to 255, the name in the phase's colour and the length in white.
    void set_light(uint8_t level) {
        lv_obj_set_style_text_color(name_, lv_color_mix(color_, kUnlit, level), LV_PART_MAIN);
        lv_obj_set_style_text_color(length_, lv_color_mix(lv_color_white(), kUnlit, level),
                                    LV_PART_MAIN);
    }

    // Declared first, since the initializers of the two labels use it as their parent.
    lv_obj_t* box_;
    lv_obj_t* name_ = make_white_label(box_);
    lv_obj_t* length_ = make_white_label(box_);
    lv_color_t color_;
};

}  // namespace

struct OverviewLabel : Widget {
    OverviewLabel() { make_flex_row(this); }

    // Must stay above the columns: members are initialized in this order, and their labels use the
    // font.
    Font tiny{kFontTiny};
    Column work{this, "WORK", tiny, lv_color_hex(0xFF0000), 0};
    Column rest{this, "REST", tiny, lv_color_hex(0x13F562), 1000};
};

constinit const lv_obj_class_t overview_label_lvgl_class = widget_class<OverviewLabel>({
    .name = "widget-overview-label",
});

OverviewLabel* overview_label_alloc(Widget* parent) {
    return widget_create<OverviewLabel>(overview_label_lvgl_class, parent);
}

void overview_label_free(OverviewLabel* label) {
    widget_free(label);
}

Widget* overview_label_get_base(OverviewLabel* label) {
    return required(label);
}

void overview_label_set_intervals(OverviewLabel* label, uint32_t work_time_mn,
                                  uint32_t rest_time_mn) {
    required(label)->work.set_length(work_time_mn);
    label->rest.set_length(rest_time_mn);
}
