#include "applications/services/gui/modules/parts.h"

#include <string>
#include <string_view>

#include "applications/services/gui/widget_class.h"
#include "lib/builtin_assets/builtin_assets.h"
#include "lib/lvgl_addons/extensions.h"

namespace {

constexpr uint32_t kScrollPxPerMinute = 1000;

/// A property's bit in a style's `present`, from its place in the table of properties; 0 for one
/// that the table lacks.
consteval uint64_t bit_of(lv_style_prop_t prop) {
    uint64_t bit = 1;
#define BIT_OF(id, ...)                    \
    if (prop == LV_STYLE_##id) return bit; \
    bit <<= 1;
    LV_STYLE_PROPERTIES(BIT_OF)
#undef BIT_OF
    return 0;
}

// What lv_obj_set_flex_flow() and lv_obj_set_flex_align() would set, as one style that every row
// of a list shares, made by the compiler: a row's own copy cost two blocks of the heap as it was
// made, and a style set up at run time would have every object look its styles up anew. Its
// values stand in the order of the properties' bits, and nothing writes them: only
// lv_style_set_prop() would.
static_assert(0 < bit_of(LV_STYLE_LAYOUT) && bit_of(LV_STYLE_LAYOUT) < bit_of(LV_STYLE_FLEX_FLOW) &&
              bit_of(LV_STYLE_FLEX_FLOW) < bit_of(LV_STYLE_FLEX_MAIN_PLACE) &&
              bit_of(LV_STYLE_FLEX_MAIN_PLACE) < bit_of(LV_STYLE_FLEX_CROSS_PLACE) &&
              bit_of(LV_STYLE_FLEX_CROSS_PLACE) < bit_of(LV_STYLE_FLEX_TRACK_PLACE));
constexpr lv_style_value_t kFlexRowValues[] = {
    {.num = LV_LAYOUT_FLEX},       {.num = LV_FLEX_FLOW_ROW},     {.num = LV_FLEX_ALIGN_START},
    {.num = LV_FLEX_ALIGN_CENTER}, {.num = LV_FLEX_ALIGN_CENTER},
};
constinit const lv_style_t flex_row_style = {
    .present = bit_of(LV_STYLE_LAYOUT) | bit_of(LV_STYLE_FLEX_FLOW) |
               bit_of(LV_STYLE_FLEX_MAIN_PLACE) | bit_of(LV_STYLE_FLEX_CROSS_PLACE) |
               bit_of(LV_STYLE_FLEX_TRACK_PLACE),
    .values = const_cast<lv_style_value_t*>(kFlexRowValues),
};

}  // namespace

void make_flex_row(lv_obj_t* obj) {
    lv_obj_remove_flag(obj, LV_OBJ_FLAG_SCROLLABLE);
    // After the theme's styles, so above them, as the object's own would be.
    lv_obj_add_style(obj, &flex_row_style, LV_PART_MAIN);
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
