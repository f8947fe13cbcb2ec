#include "applications/services/gui/modules/submenu.h"

#include "applications/services/gui/modules/menu_base.h"
#include "applications/services/gui/modules/parts.h"
#include "lib/daxo/bind.h"

namespace {

constexpr int32_t kDetailGapPx = 2;

struct SubmenuItem : Part<> {
    SubmenuItem() {
        make_flex_row(this);
        lv_label_set_text_static(cursor, kCursorText);
        lv_label_set_long_mode(cursor, LV_LABEL_LONG_MODE_CLIP);
        lv_obj_set_flex_grow(title, 1);
        lv_obj_set_style_anim(title, row_text_scrolling(), LV_PART_MAIN);
        lv_label_set_long_mode(title, LV_LABEL_LONG_MODE_CLIP);
        lv_obj_set_style_margin_left(detail, kDetailGapPx, LV_PART_MAIN);
    }

    using Events = gfx::EventCodes<LV_EVENT_FOCUSED, LV_EVENT_DEFOCUSED>;
    template <lv_event_code_t Code>
    void on_event(lv_event_t*) {
        if constexpr (Code == LV_EVENT_FOCUSED) {
            lv_obj_add_state(cursor, LV_STATE_FOCUSED);
            scroll_text(title);
        } else {
            lv_obj_remove_state(cursor, LV_STATE_FOCUSED);
            lv_label_set_long_mode(title, LV_LABEL_LONG_MODE_CLIP);
        }
    }

    lv_obj_t* cursor = widget_create(submenu_cursor_lvgl_class, this);
    lv_obj_t* title = lv_label_create(this);
    lv_obj_t* detail = lv_label_create(this);
    uint32_t index = 0;
    daxo::Callback<void(uint32_t)> callback;
};

}  // namespace

struct Submenu : MenuBase {
    bool on_input(const InputEvent& event) {
        if (!is_confirmation(event)) return move_focus(event);
        const SubmenuItem* item = focused_row<SubmenuItem>();
        if (item && item->callback) item->callback(item->index);
        return true;
    }
};

constinit const lv_obj_class_t submenu_lvgl_class =
    widget_class<Submenu>({.base_class = &menu_base_lvgl_class, .name = "widget-submenu"});

constinit const lv_obj_class_t submenu_item_lvgl_class = widget_class<SubmenuItem>({
    .base_class = &lv_obj_class,
    .name = "submenu-item",
    .width_def = LV_PCT(100),
    .height_def = LV_SIZE_CONTENT,
});

constinit const lv_obj_class_t submenu_cursor_lvgl_class = {
    .base_class = &lv_label_class,
    .name = "submenu-cursor",
};

Submenu* submenu_alloc(Widget* parent) {
    return widget_create<Submenu>(submenu_lvgl_class, parent);
}

void submenu_free(Submenu* submenu) {
    widget_free(submenu);
}

Widget* submenu_get_base(Submenu* submenu) {
    return required(submenu);
}

void submenu_add_item(Submenu* submenu, const char* primary_text, const char* auxiliary_text,
                      uint32_t index, SubmenuItemCallback callback, void* context) {
    auto* item = widget_create<SubmenuItem>(submenu_item_lvgl_class, submenu);
    lv_label_set_text(item->title, required(primary_text));
    show_text(item->detail, auxiliary_text);
    item->index = index;
    item->callback = {callback, context};
    submenu->add_row(item);
}

uint32_t submenu_get_selected_item_index(Submenu* submenu) {
    const auto* item = required(submenu)->focused_row<SubmenuItem>();
    return item ? item->index : UINT32_MAX;
}

void submenu_set_selected_item_index(Submenu* submenu, uint32_t index) {
    for (uint32_t position = 0; position < required(submenu)->row_count(); ++position) {
        auto* item = submenu->row_at<SubmenuItem>(position);
        if (item->index == index) return lv_group_focus_obj(item);
    }
}
