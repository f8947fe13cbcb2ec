#include "applications/services/gui/modules/smenu/smenu_item.h"

#include "applications/services/gui/modules/parts.h"
#include "applications/services/gui/modules/smenu/smenu_item_class.h"
#include "lib/lvgl_addons/extensions.h"

namespace {

constexpr int32_t kMaxRightBoxPercent = 60;

constinit const lv_obj_class_t smenu_item_right_container_lvgl_class = {
    .base_class = &lv_obj_class,
    .name = "smenu-item-right-container",
};

lv_obj_t* make_line(lv_obj_t* parent) {
    lv_obj_t* label = lv_label_create(parent);
    lv_label_ext_set_max_lines(label, 1);
    lv_obj_set_style_anim(label, text_scroll_waits<1000, 2600>(), LV_PART_MAIN);
    return label;
}

}  // namespace

SMenuItem::SMenuItem()
    : cursor_(lv_label_create(this)),
      left_box_(make_box(this, LV_FLEX_FLOW_ROW)),
      title_(make_line(left_box_)),
      right_box_(make_box(this, LV_FLEX_FLOW_ROW, &smenu_item_right_container_lvgl_class)) {
    make_flex_row(this);
    lv_label_set_text_static(cursor_, kCursorText);
    set_cursor_state(SMenuItemCursorStateHidden);
    lv_obj_set_flex_grow(left_box_, 1);
    lv_obj_set_flex_grow(title_, 1);
}

void SMenuItem::style_front() {
    lv_obj_set_style_text_color(this, lv_color_white(), LV_PART_MAIN);
    lv_obj_set_style_text_opa(this, LV_OPA_40, LV_PART_MAIN);
    lv_obj_set_style_text_opa(this, LV_OPA_COVER, LV_STATE_FOCUSED);
    lv_obj_set_style_pad_hor(cursor_, 1, LV_PART_MAIN);
    lv_obj_set_style_opa(right_box_, LV_OPA_TRANSP, LV_PART_MAIN);
    lv_obj_set_style_opa(right_box_, LV_OPA_COVER, LV_STATE_FOCUSED);
    has_fader_ = true;
    set_highlighted(false);
}

void SMenuItem::style_back() {
    lv_obj_set_style_pad_left(this, 3, LV_PART_MAIN);
    lv_obj_set_style_radius(this, 4, LV_PART_MAIN);
    lv_obj_set_style_text_color(this, lv_color_hex(0x888888), LV_PART_MAIN);
    lv_obj_set_style_text_color(this, lv_color_black(), LV_STATE_FOCUSED);
    lv_obj_set_style_bg_opa(this, LV_OPA_COVER, LV_STATE_FOCUSED);
    lv_obj_set_style_pad_left(cursor_, 3, LV_PART_MAIN);
    lv_obj_set_style_pad_right(cursor_, 1, LV_PART_MAIN);
    lv_obj_set_style_pad_left(left_box_, 3, LV_PART_MAIN);
    lv_obj_set_style_pad_ver(left_box_, 1, LV_PART_MAIN);
    lv_obj_set_style_pad_hor(right_box_, 3, LV_PART_MAIN);
    lv_obj_set_style_pad_ver(right_box_, 1, LV_PART_MAIN);
    resting_mode_ = LV_LABEL_LONG_MODE_DOTS;
    set_highlighted(false);
}

template <lv_event_code_t Code>
void SMenuItem::on_event(lv_event_t* event) {
    if constexpr (Code == LV_EVENT_FOCUSED || Code == LV_EVENT_DEFOCUSED) {
        set_active(Code == LV_EVENT_FOCUSED);
    } else if constexpr (Code == LV_EVENT_LAYOUT_CHANGED) {
        limit_flexible_label();
    } else if (has_fader_) {
        draw_fade_before(lv_event_get_layer(event), this, coords_of(right_box_).x1);
    }
}

void SMenuItem::set_title(const char* text) {
    lv_label_set_text(title_, required(text));
    if (lv_obj_has_state(this, LV_STATE_FOCUSED)) scroll_text(title_);
}

void SMenuItem::set_cursor_state(SMenuItemCursorState state) {
    daxo_check(state <= SMenuItemCursorStateNormal);
    lv_obj_set_flag(cursor_, LV_OBJ_FLAG_HIDDEN, state == SMenuItemCursorStateHidden);
    lv_obj_set_style_opa(
        cursor_, state == SMenuItemCursorStateNormal ? LV_OPA_COVER : LV_OPA_TRANSP, LV_PART_MAIN);
}

lv_obj_t* SMenuItem::add_label(const char* static_text) {
    lv_obj_t* label = lv_label_create(right_box_);
    lv_label_set_text_static(label, static_text);
    return label;
}

lv_obj_t* SMenuItem::add_flexible_label(lv_text_align_t align) {
    flexible_label_ = make_line(right_box_);
    lv_label_set_long_mode(flexible_label_, LV_LABEL_LONG_MODE_DOTS);
    lv_obj_set_style_text_align(flexible_label_, align, LV_PART_MAIN);
    return flexible_label_;
}

void SMenuItem::set_highlighted(bool highlighted) {
    lv_obj_set_state(this, LV_STATE_FOCUSED, highlighted);
    if (highlighted) return scroll_text(title_);
    lv_label_set_long_mode(title_, resting_mode_);
}

void SMenuItem::set_active(bool active) {
    is_active_ = active;
    lv_obj_set_state(right_box_, LV_STATE_FOCUSED, active);
    set_highlighted(active);
}

void SMenuItem::limit_flexible_label() {
    if (!flexible_label_ || lv_obj_has_flag(flexible_label_, LV_OBJ_FLAG_HIDDEN)) return;
    const int32_t around = lv_obj_get_width(right_box_) - lv_obj_get_width(flexible_label_);
    const int32_t limit = lv_obj_get_content_width(this) * kMaxRightBoxPercent / 100 - around;
    if (limit > 0 && limit != lv_obj_get_style_max_width(flexible_label_, LV_PART_MAIN)) {
        lv_obj_set_style_max_width(flexible_label_, limit, LV_PART_MAIN);
    }
}

constinit const lv_obj_class_t smenu_item_lvgl_class =
    widget_class<SMenuItem>({.name = "widget-smenu-item", .height_def = LV_SIZE_CONTENT});

Widget* smenu_item_get_base(SMenuItem* item) {
    return required(item);
}

void smenu_item_set_callback(SMenuItem* item, SMenuItemCallback callback) {
    required(item)->callback = callback;
}

void smenu_item_set_cursor_state(SMenuItem* item, SMenuItemCursorState state) {
    required(item)->set_cursor_state(state);
}
