#include "applications/services/gui/modules/smenu/smenu.h"

#include "applications/services/gui/modules/menu_base.h"
#include "applications/services/gui/modules/smenu/smenu_item_class.h"

struct SMenu : MenuBase {
    SMenu() { widget_set_scrollbar_enabled(this, true); }

    void style_front() {
        lv_obj_set_scroll_snap_y(this, LV_SCROLL_SNAP_CENTER);
        lv_obj_set_style_pad_right(this, 1, LV_PART_MAIN);
        lv_obj_set_style_pad_row(this, -1, LV_PART_MAIN);
        resting_cursor = SMenuItemCursorStateTransparent;
    }

    void style_back() {
        // Rows of 15 pixels come 16 apart into 64: four show whole at either end of the list, and
        // no row shows only a part of its text, whichever way the list has scrolled.
        widget_set_padding(this, 2, 6, 2, 1);
        lv_obj_set_style_pad_row(this, 1, LV_PART_MAIN);
    }

    using Events = gfx::EventCodes<LV_EVENT_CHILD_CREATED>;
    template <lv_event_code_t>
    void on_event(lv_event_t* event) {
        auto* child = static_cast<lv_obj_t*>(lv_event_get_param(event));
        if (lv_obj_get_parent(child) != this || !lv_obj_has_class(child, &smenu_item_lvgl_class))
            return;

        if (has_cursor) {
            widget_cast<SMenuItem>(child)->set_cursor_state(resting_cursor);
            gfx::add_event_cb<LV_EVENT_FOCUSED>(child, move_cursor, this);
            gfx::add_event_cb<LV_EVENT_DEFOCUSED>(child, move_cursor, this);
        }
        add_row(child);
    }

    bool on_input(const InputEvent& event) {
        Widget* row = focused_row<Widget>();
        return (row && widget_input(row, &event)) || move_focus(event);
    }

    static void move_cursor(lv_event_t* event) {
        const auto* self = static_cast<SMenu*>(lv_event_get_user_data(event));
        const bool focused = lv_event_get_code(event) == LV_EVENT_FOCUSED;
        widget_cast<SMenuItem>(lv_event_get_current_target_obj(event))
            ->set_cursor_state(focused ? SMenuItemCursorStateNormal : self->resting_cursor);
    }

    bool has_cursor = false;
    SMenuItemCursorState resting_cursor = SMenuItemCursorStateHidden;
};

constinit const lv_obj_class_t smenu_lvgl_class =
    widget_class<SMenu>({.base_class = &menu_base_lvgl_class, .name = "widget-smenu"});

SMenu* smenu_alloc(Widget* parent, bool is_cursor_enabled) {
    auto* menu = widget_create<SMenu>(smenu_lvgl_class, parent);
    menu->has_cursor = is_cursor_enabled;
    return menu;
}

void smenu_free(SMenu* menu) {
    widget_free(menu);
}

Widget* smenu_get_base(SMenu* menu) {
    return required(menu);
}

void smenu_reset(SMenu* menu) {
    lv_obj_clean(required(menu));
}

void smenu_set_selected_item_index(SMenu* menu, size_t index) {
    lv_group_focus_obj(required(menu)->row_at(index));
}

SMenu* smenu_get_from_item(SMenuItem* item) {
    lv_obj_t* parent = lv_obj_get_parent(required(item));
    return lv_obj_has_class(parent, &smenu_lvgl_class) ? widget_cast<SMenu>(parent) : nullptr;
}
