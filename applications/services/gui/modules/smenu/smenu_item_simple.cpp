#include "applications/services/gui/modules/smenu/smenu_item_simple.h"

#include "applications/services/gui/modules/menu_base.h"
#include "applications/services/gui/modules/parts.h"
#include "applications/services/gui/modules/smenu/smenu_item_class.h"

struct SMenuItemSimple : SMenuItem {
    SMenuItemSimple() {
        show_text(detail, nullptr);
        add_label(">");
    }

    void style_front() {
        SMenuItem::style_front();
        lv_obj_set_style_pad_right(detail, 1, LV_PART_MAIN);
    }

    void style_back() {
        SMenuItem::style_back();
        lv_obj_set_style_pad_right(detail, 2, LV_PART_MAIN);
    }

    bool on_input(const InputEvent& event) {
        if (!is_active() || !is_confirmation(event)) return false;
        if (callback) callback(this);
        return true;
    }

    lv_obj_t* detail = add_flexible_label(LV_TEXT_ALIGN_RIGHT);
};

constinit const lv_obj_class_t smenu_item_simple_lvgl_class = widget_class<SMenuItemSimple>(
    {.base_class = &smenu_item_lvgl_class, .name = "widget-smenu-item-simple"});

SMenuItemSimple* smenu_item_simple_alloc(Widget* parent) {
    return widget_create<SMenuItemSimple>(smenu_item_simple_lvgl_class, parent);
}

SMenuItem* smenu_item_simple_get_base(SMenuItemSimple* item) {
    return required(item);
}

void smenu_item_simple_set_primary_text(SMenuItemSimple* item, const char* text) {
    required(item)->set_title(text);
}

void smenu_item_simple_set_auxiliary_text(SMenuItemSimple* item, const char* auxiliary_text) {
    show_text(required(item)->detail, auxiliary_text);
}
