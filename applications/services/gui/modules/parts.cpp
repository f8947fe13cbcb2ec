#include "applications/services/gui/modules/parts.h"

#include <string>
#include <string_view>

#include "applications/services/gui/widget_class.h"
#include "lib/builtin_assets/builtin_assets.h"
#include "lib/lvgl_addons/extensions.h"

namespace {

constexpr uint32_t kScrollPxPerMinute = 1000;

}  // namespace

void make_flex_row(lv_obj_t* obj) {
    lv_obj_remove_flag(obj, LV_OBJ_FLAG_SCROLLABLE);
    // What lv_obj_set_flex_flow() and lv_obj_set_flex_align() set, in one step: every row of a list
    // is made so.
    gfx::set_local_styles(obj,
                          {{LV_STYLE_LAYOUT, gfx::to_style_value(uint16_t(LV_LAYOUT_FLEX))},
                           {LV_STYLE_FLEX_FLOW, gfx::to_style_value(LV_FLEX_FLOW_ROW)},
                           {LV_STYLE_FLEX_MAIN_PLACE, gfx::to_style_value(LV_FLEX_ALIGN_START)},
                           {LV_STYLE_FLEX_CROSS_PLACE, gfx::to_style_value(LV_FLEX_ALIGN_CENTER)},
                           {LV_STYLE_FLEX_TRACK_PLACE, gfx::to_style_value(LV_FLEX_ALIGN_CENTER)}},
                          LV_PART_MAIN);
}

lv_obj_t* make_box(lv_obj_t* parent, lv_flex_flow_t flow, const lv_obj_class_t* class_p) {
    lv_obj_t* box = lv_obj_class_create_obj(class_p, parent);
    lv_obj_class_init_obj(box);
    lv_obj_remove_style_all(box);
    lv_obj_remove_flag(box, LV_OBJ_FLAG_SCROLLABLE);
    lv_obj_set_size(box, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    lv_obj_set_flex_flow(box, flow);
    return box;
}

void show_text(lv_obj_t* label, const char* text) {
    // Always a copy, also of "": a label that shows dots writes them into its text, and a literal
    // lies in flash.
    lv_label_set_text(label, text ? text : "");
    lv_obj_set_flag(label, LV_OBJ_FLAG_HIDDEN, !text);
}

void show_text_wrapped_at_spaces(lv_obj_t* label, const char* text) {
    show_text(label, text);
    if (!text || lv_label_get_long_mode(label) != LV_LABEL_LONG_MODE_WRAP) return;
    lv_obj_update_layout(label);
    const int32_t width = lv_obj_get_content_width(label);
    const lv_font_t* font = lv_obj_get_style_text_font(label, LV_PART_MAIN);
    const int32_t letter_space = lv_obj_get_style_text_letter_space(label, LV_PART_MAIN);
    const auto fits = [&](std::string_view line) {
        return lv_text_get_width(line.data(), line.size(), font, letter_space) <= width;
    };

    std::string wrapped;
    size_t line_start = 0;
    for (std::string_view rest = text; !rest.empty();) {
        const size_t end = rest.find_first_of(" \n");
        const std::string_view word = rest.substr(0, end);
        const bool starts_line = wrapped.size() == line_start;
        if (!starts_line && !fits(std::string(wrapped, line_start) + ' ' + std::string(word))) {
            wrapped += '\n';
            line_start = wrapped.size();
        } else if (!starts_line) {
            wrapped += ' ';
        }
        wrapped += word;
        if (end == rest.npos) break;
        if (rest[end] == '\n') {
            wrapped += '\n';
            line_start = wrapped.size();
        }
        rest.remove_prefix(end + 1);
    }
    lv_label_set_text(label, wrapped.c_str());
}

void show_image(lv_obj_t* image, const void* source) {
    // Emptied first: a source that cannot be loaded would leave the old picture.
    if (lv_image_get_src(image)) lv_image_set_src(image, nullptr);
    if (source) lv_image_set_src(image, source);
    if (source && !lv_image_get_src(image)) lv_image_set_src(image, &I_load_error_9x9);
    lv_obj_set_flag(image, LV_OBJ_FLAG_HIDDEN, !source);
}

void scroll_text(lv_obj_t* label) {
    lv_label_set_long_mode(label, LV_LABEL_LONG_MODE_SCROLL_CIRCULAR);
    lv_label_ext_set_anim_speed(label, kScrollPxPerMinute);
}

void draw_fade_before(lv_layer_t* layer, const lv_obj_t* obj, int32_t end_x) {
    static constexpr lv_draw_rect_dsc_t kFade{
        .bg_opa = LV_OPA_COVER,
        .bg_grad = {.stops = {{rgb_color(0x000000), LV_OPA_TRANSP, 0},
                              {rgb_color(0x000000), LV_OPA_COVER, 255}},
                    .stops_count = 2,
                    .dir = LV_GRAD_DIR_HOR},
    };
    const lv_area_t coords = coords_of(obj);
    const lv_area_t area{end_x - kFadeWidthPx, coords.y1, end_x - 1, coords.y2};
    lv_draw_rect(layer, &kFade, &area);
}
