#include "applications/services/gui/modules/slider_view.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "applications/services/font_registry/font_registry.h"
#include "applications/services/gui/widget_class.h"
#include "applications/services/input/input.h"

namespace {

constexpr char kFrontFont[] = "/ext/apps_assets/shared/fonts/vesk_regular_7.font";
constexpr char kBackFont[] = "/ext/apps_assets/shared/fonts/vesk_regular_9.font";

constexpr lv_color_t kBackTrack = rgb_color(0x444444);
constexpr lv_color_t kWhite = rgb_color(0xFFFFFF);

struct LevelImage {
    int32_t level;
    std::string path;
};

}  // namespace

struct SliderView : Widget {
    SliderView() {
        lv_obj_remove_flag(this, LV_OBJ_FLAG_SCROLLABLE);
        lv_obj_add_flag(image, LV_OBJ_FLAG_HIDDEN);
        lv_obj_set_flex_flow(text, LV_FLEX_FLOW_ROW);
        lv_obj_set_flex_align(text, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER,
                              LV_FLEX_ALIGN_CENTER);
        for (lv_obj_t* label : {left_arrow, value_label, right_arrow}) {
            lv_obj_set_style_text_color(label, kWhite, LV_PART_MAIN);
        }
        lv_label_set_text(left_arrow, "<");
        lv_label_set_text(right_arrow, ">");
        lv_obj_set_style_bg_opa(bar, LV_OPA_COVER, LV_PART_INDICATOR);
        min_value = lv_bar_get_min_value(bar);
        max_value = lv_bar_get_max_value(bar);
        refresh();
    }

    // The filled bar lies behind the image and the value, which are aligned over it.
    void style_front() {
        font.apply(text, kFrontFont);
        lv_obj_set_size(bar, lv_pct(100), lv_pct(100));
        lv_obj_align(bar, LV_ALIGN_CENTER, 0, 0);
        lv_obj_set_style_pad_left(image, 1, LV_PART_MAIN);
        lv_image_set_inner_align(image, LV_IMAGE_ALIGN_RIGHT_MID);
        lv_obj_align(image, LV_ALIGN_LEFT_MID, 0, 0);
        lv_obj_set_style_pad_column(text, 1, LV_PART_MAIN);
        lv_obj_set_style_pad_right(text, 1, LV_PART_MAIN);
        lv_obj_set_style_pad_bottom(text, 1, LV_PART_MAIN);
        lv_obj_align(text, LV_ALIGN_RIGHT_MID, 0, 0);
        for (lv_obj_t* arrow : {left_arrow, right_arrow}) {
            lv_obj_set_style_opa(arrow, LV_OPA_50, LV_STATE_DISABLED);
        }
    }

    // The value above the bar, and the image below it.
    void style_back() {
        font.apply(text, kBackFont);
        lv_obj_set_flex_flow(this, LV_FLEX_FLOW_COLUMN_REVERSE);
        lv_obj_set_flex_align(this, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                              LV_FLEX_ALIGN_CENTER);
        lv_obj_set_style_pad_row(this, 6, LV_PART_MAIN);
        // A reverse column puts the first child at the bottom.
        lv_obj_move_to_index(image, 0);
        lv_obj_set_size(bar, lv_pct(100), 6);
        lv_obj_set_style_radius(bar, 4, LV_PART_MAIN);
        lv_obj_set_style_radius(bar, 4, LV_PART_INDICATOR);
        lv_obj_set_style_margin_left(bar, 2, LV_PART_MAIN);
        lv_obj_set_style_margin_right(bar, 4, LV_PART_MAIN);
        lv_obj_set_style_bg_color(bar, kBackTrack, LV_PART_MAIN);
        lv_obj_set_style_bg_opa(bar, LV_OPA_COVER, LV_PART_MAIN);
        lv_obj_set_style_image_recolor(image, kWhite, LV_PART_MAIN);
        lv_obj_set_style_image_recolor_opa(image, LV_OPA_COVER, LV_PART_MAIN);
        lv_obj_set_style_pad_column(text, 4, LV_PART_MAIN);
        for (lv_obj_t* arrow : {left_arrow, right_arrow}) {
            lv_obj_set_style_text_color(arrow, kBackTrack, LV_STATE_DISABLED);
        }
    }

    bool on_input(const InputEvent& event) {
        if (event.type != InputTypeShort) return false;
        if (event.key != InputKeyUp && event.key != InputKeyDown) return false;
        const int64_t next = int64_t{value} + (event.key == InputKeyUp ? step : -int64_t{step});
        value = int32_t(std::clamp<int64_t>(next, min_value, max_value));
        refresh();
        if (callback) callback(value, callback_context);
        return true;
    }

    void refresh() {
        lv_bar_set_value(bar, value, LV_ANIM_OFF);

        const auto shown = std::ranges::find_if(
            level_images, [this](const LevelImage& entry) { return entry.level <= value; });
        const std::string* path = shown == level_images.end() ? nullptr : &shown->path;
        if (path ? active_image != *path : active_image.has_value()) {
            if (path) {
                lv_image_set_src(image, path->c_str());
                lv_obj_remove_flag(image, LV_OBJ_FLAG_HIDDEN);
                active_image = *path;
            } else {
                lv_obj_add_flag(image, LV_OBJ_FLAG_HIDDEN);
                active_image.reset();
            }
        }

        lv_label_set_text_fmt(value_label, "%li%s", long{value}, suffix.c_str());
        lv_obj_set_state(left_arrow, LV_STATE_DISABLED, value <= min_value);
        lv_obj_set_state(right_arrow, LV_STATE_DISABLED, value >= max_value);
    }

    lv_obj_t* bar = widget_create(slider_view_bar_lvgl_class, this);
    lv_obj_t* image = lv_image_create(this);
    lv_obj_t* text = widget_create(slider_view_text_lvgl_class, this);
    lv_obj_t* left_arrow = lv_label_create(text);
    lv_obj_t* value_label = lv_label_create(text);
    lv_obj_t* right_arrow = lv_label_create(text);
    Font font;
    std::vector<LevelImage> level_images;
    std::optional<std::string> active_image;
    std::string suffix;
    int32_t min_value = 0;
    int32_t max_value = 100;
    int32_t step = 1;
    int32_t value = 0;
    SliderViewCallback callback = nullptr;
    void* callback_context = nullptr;
};

constinit const lv_obj_class_t slider_view_lvgl_class =
    widget_class<SliderView>({.name = "widget-slider-view"});

constinit const lv_obj_class_t slider_view_bar_lvgl_class = {
    .base_class = &lv_bar_class,
    .name = "slider-view-bar",
};

constinit const lv_obj_class_t slider_view_text_lvgl_class = {
    .base_class = &lv_obj_class,
    .name = "slider-view-text",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
};

SliderView* slider_view_alloc(Widget* parent) {
    return widget_create<SliderView>(slider_view_lvgl_class, parent);
}

void slider_view_free(SliderView* view) {
    widget_free(view);
}

Widget* slider_view_get_base(SliderView* view) {
    return required(view);
}

void slider_view_set_range(SliderView* view, int32_t min, int32_t max) {
    daxo_check(view && min <= max);
    view->min_value = min;
    view->max_value = max;
    lv_bar_set_range(view->bar, min, max);
    view->value = std::clamp(view->value, min, max);
    view->refresh();
}

void slider_view_set_step(SliderView* view, int32_t step) {
    daxo_check(view && step > 0);
    view->step = step;
}

void slider_view_set_value(SliderView* view, int32_t value) {
    daxo_check(view);
    view->value = std::clamp(value, view->min_value, view->max_value);
    view->refresh();
}

void slider_view_set_suffix(SliderView* view, const char* suffix) {
    daxo_check(view);
    view->suffix = suffix ? suffix : "";
    view->refresh();
}

void slider_view_add_level_image(SliderView* view, int32_t level, const char* path) {
    daxo_check(view && path);
    view->level_images.push_back({level, path});
    view->refresh();
}

void slider_view_set_bar_gradient(SliderView* view, Color start, Color end) {
    daxo_check(view);
    lv_obj_set_style_bg_color(view->bar, to_lv_color(start), LV_PART_INDICATOR);
    lv_obj_set_style_bg_grad_color(view->bar, to_lv_color(end), LV_PART_INDICATOR);
    lv_obj_set_style_bg_grad_dir(view->bar, LV_GRAD_DIR_HOR, LV_PART_INDICATOR);
}

void slider_view_set_callback(SliderView* view, SliderViewCallback callback, void* context) {
    daxo_check(view);
    view->callback = callback;
    view->callback_context = context;
}
