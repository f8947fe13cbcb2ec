#include "applications/services/gui/modules/menu_base.h"

#include "lib/lvgl_addons/extensions.h"

MenuBase::MenuBase() {
    lv_obj_set_flex_flow(this, LV_FLEX_FLOW_COLUMN);
    lv_group_set_wrap(group_, false);
}

template <lv_event_code_t Code>
void MenuBase::on_event(lv_event_t* event) {
    if constexpr (Code == LV_EVENT_SCROLL_BEGIN) {
        if (lv_anim_t* scrolling = lv_event_get_scroll_anim(event))
            lv_anim_set_duration(scrolling, 0);
    } else if (focused_row()) {
        // The row was chosen before the list had its final size: a bar shown above it afterwards
        // would hide the last rows.
        lv_obj_scroll_to_view(focused_row(), LV_ANIM_OFF);
    }
}

// A list that snaps scrolls past its ends, so its thumb follows the focus instead.
bool MenuBase::draw_thumb(lv_layer_t* layer, const lv_area_t& track) {
    if (!snaps() || !focused_row()) return false;

    const auto rows = int32_t(row_count());
    const int32_t track_length = lv_area_get_height(&track);
    const int32_t length =
        std::max(track_length / rows, lv_obj_get_style_length(this, LV_PART_SCROLLBAR));
    lv_area_t thumb = track;
    if (const int32_t steps = rows - 1; steps > 0) {
        thumb.y1 += (int32_t(focused_position()) * (track_length - length) + steps / 2) / steps;
    }
    thumb.y2 = thumb.y1 + length - 1;

    const lv_draw_rect_dsc_t rect{
        .radius = lv_obj_get_style_radius(this, LV_PART_SCROLLBAR),
        .bg_opa = lv_obj_get_style_bg_opa(this, LV_PART_SCROLLBAR),
        .bg_color = lv_obj_get_style_bg_color(this, LV_PART_SCROLLBAR),
    };
    lv_draw_rect(layer, &rect, &thumb);
    return true;
}

void MenuBase::add_row(lv_obj_t* row) {
    // The first row takes the focus as it joins, while the list has no other rows yet: the list's
    // next layout scrolls it into view (LV_EVENT_LAYOUT_CHANGED above), where a scroll now would
    // lay out the screen for a list of one row.
    lv_group_add_obj(group_, row);
    lv_obj_add_flag(row, LV_OBJ_FLAG_SCROLL_ON_FOCUS);
}

uint32_t MenuBase::focused_position() const {
    uint32_t position = row_count();
    lv_group_ext_get_index_by_obj(group_, focused_row(), &position);
    return position;
}

bool MenuBase::move_focus(const InputEvent& event) {
    if (event.type != InputTypeShort) return false;
    switch (event.key) {
    case InputKeyUp: lv_group_focus_next(group_); return true;
    case InputKeyDown: lv_group_focus_prev(group_); return true;
    default: return false;
    }
}

constinit const lv_obj_class_t menu_base_lvgl_class =
    widget_class<MenuBase>({.name = "widget-menu-base"});
