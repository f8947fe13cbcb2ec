#include "lib/lvgl_addons/extensions.h"

#include <algorithm>

#include "lib/daxo/core/check.h"
#include "lib/graphics/extensions.h"

namespace {

constexpr uint64_t kMsPerMinute = 60'000;

}  // namespace

bool lv_group_ext_get_index_by_obj(lv_group_t* group, lv_obj_t* obj, uint32_t* index) {
    daxo_check(group && index);
    for (uint32_t i = 0; i < lv_group_get_obj_count(group); ++i) {
        if (lv_group_get_obj_by_index(group, i) != obj) continue;
        *index = i;
        return true;
    }
    return false;
}

void lv_label_ext_set_anim_speed(lv_obj_t* label, uint32_t px_per_min) {
    LV_ASSERT_NULL(label);
    daxo_check(px_per_min > 0);

    const lv_font_t* font = lv_obj_get_style_text_font(label, LV_PART_MAIN);
    const uint64_t distance = LV_LABEL_WAIT_CHAR_COUNT * lv_font_get_glyph_width(font, ' ', ' ') +
                              lv_obj_get_self_width(label);
    // An animation's duration is signed.
    const auto duration =
        uint32_t(std::min<uint64_t>(kMsPerMinute * distance / px_per_min, INT32_MAX));
    if (duration == lv_obj_get_style_anim_duration(label, LV_PART_MAIN)) return;

    lv_obj_set_style_anim_duration(label, duration, LV_PART_MAIN);
    gfx::send_event<LV_EVENT_STYLE_CHANGED>(label, nullptr);
}

void lv_label_ext_set_max_lines(lv_obj_t* label, uint32_t max_lines) {
    LV_ASSERT_NULL(label);
    daxo_check(max_lines > 0);

    const auto lines = int32_t(max_lines);
    const int32_t line = lv_font_get_line_height(lv_obj_get_style_text_font(label, LV_PART_MAIN));
    const int32_t gap = lv_obj_get_style_text_line_space(label, LV_PART_MAIN);
    lv_obj_set_style_max_height(label, lines * line + (lines - 1) * gap, LV_PART_MAIN);
}
