#include "applications/services/gui/modules/menu.h"

#include "applications/services/gui/modules/anim_player_class.h"
#include "applications/services/gui/modules/menu_base.h"
#include "applications/services/gui/modules/parts.h"

namespace {

struct MenuItem : Part<> {
    MenuItem() {
        make_flex_row(this);
        // The name takes the room that the rest leaves, in one line, with one block and one
        // refresh for both.
        const lv_font_t* font = lv_obj_get_style_text_font(label, LV_PART_MAIN);
        gfx::set_local_styles(
            label,
            {{LV_STYLE_FLEX_GROW, gfx::to_style_value(uint8_t{1})},
             {LV_STYLE_MAX_HEIGHT, gfx::to_style_value(lv_font_get_line_height(font))}},
            LV_PART_MAIN);
    }

    /// Each label is given its mode with its text, in one refresh.
    void set_texts(const char* name, const char* value) {
        // A name too long for its row ends with dots, not with half a letter.
        gfx::set_label_text(label, LV_LABEL_LONG_MODE_DOTS, name);
        // A new label is empty already, with a text of its own, and an empty one shows nothing in
        // any mode.
        if (value && *value != '\0') gfx::set_label_text(sub_label, LV_LABEL_LONG_MODE_CLIP, value);
        lv_obj_set_flag(sub_label, LV_OBJ_FLAG_HIDDEN, !value);
        lv_label_set_text_static(arrow, ">");
        lv_obj_set_flag(arrow, LV_OBJ_FLAG_HIDDEN, !value);
    }

    using Events = gfx::EventCodes<LV_EVENT_FOCUSED, LV_EVENT_DEFOCUSED>;
    template <lv_event_code_t Code>
    void on_event(lv_event_t*) {
        const bool focused = Code == LV_EVENT_FOCUSED;
        for (lv_obj_t* part : {icon, static_cast<lv_obj_t*>(animated_icon), sub_label, arrow}) {
            if (part) lv_obj_set_state(part, LV_STATE_FOCUSED, focused);
        }
        if (!animated_icon) return;
        if (focused) {
            animated_icon->start();
        } else {
            animated_icon->pause();
        }
    }

    void set_icon(const char* source) {
        const bool is_animated = std::string_view{source}.ends_with(".anim");
        lv_obj_set_flag(icon, LV_OBJ_FLAG_HIDDEN, is_animated);
        if (animated_icon) widget_set_visible(animated_icon, is_animated);
        if (!is_animated) {
            // An icon that cannot be loaded leaves the row without one, not with the old one.
            if (lv_image_get_src(icon)) lv_image_set_src(icon, nullptr);
            return lv_image_set_src(icon, source);
        }

        // A player costs as much as the rest of the row, so only rows with an animation get one.
        if (!animated_icon) {
            animated_icon = widget_create<AnimPlayer>(menu_icon_animated_lvgl_class, this);
            lv_obj_move_to_index(animated_icon, 1);
        }
        // Until the row gets the focus, it shows the first frame.
        anim_player_set_source(animated_icon, source);
        animated_icon->step();
        animated_icon->pause();
    }

    lv_obj_t* icon = widget_create(menu_icon_lvgl_class, this);
    AnimPlayer* animated_icon = nullptr;
    lv_obj_t* label = lv_label_create(this);
    lv_obj_t* sub_label = widget_create(menu_sublabel_lvgl_class, this);
    lv_obj_t* arrow = widget_create(menu_arrow_lvgl_class, this);
    uint32_t index = 0;
    daxo::Callback<void(uint32_t)> callback;
};

}  // namespace

struct Menu : MenuBase {
    bool on_input(const InputEvent& event) {
        if (!is_confirmation(event)) return move_focus(event);
        const MenuItem* item = focused_row<MenuItem>();
        if (item && item->callback) item->callback(item->index);
        return true;
    }
};

constinit const lv_obj_class_t menu_lvgl_class =
    widget_class<Menu>({.base_class = &menu_base_lvgl_class, .name = "widget-menu"});

constinit const lv_obj_class_t menu_item_lvgl_class = widget_class<MenuItem>({
    .base_class = &lv_obj_class,
    .name = "menu-item",
    .width_def = LV_PCT(100),
    .height_def = LV_SIZE_CONTENT,
});

constinit const lv_obj_class_t menu_icon_lvgl_class = {
    .base_class = &lv_image_class,
    .name = "menu-icon",
};

constinit const lv_obj_class_t menu_icon_animated_lvgl_class = {
    .base_class = &anim_player_lvgl_class,
    .name = "menu-icon-animated",
};

constinit const lv_obj_class_t menu_sublabel_lvgl_class = {
    .base_class = &lv_label_class,
    .name = "menu-sublabel",
};

constinit const lv_obj_class_t menu_arrow_lvgl_class = {
    .base_class = &lv_label_class,
    .name = "menu-arrow",
};

Menu* menu_alloc(Widget* parent) {
    return widget_create<Menu>(menu_lvgl_class, parent);
}

void menu_free(Menu* menu) {
    widget_free(menu);
}

Widget* menu_get_base(Menu* menu) {
    return required(menu);
}

void menu_add_item(Menu* menu, const char* label, const char* sub_label, const char* icon_source,
                   uint32_t index, MenuItemCallback callback, void* context) {
    auto* item = widget_create<MenuItem>(menu_item_lvgl_class, menu);
    item->set_icon(required(icon_source));
    item->set_texts(required(label), sub_label);
    item->index = index;
    item->callback = {callback, context};
    menu->add_row(item);
}

uint32_t menu_get_selected_item_index(const Menu* menu) {
    return required(menu)->focused_position();
}

void menu_set_selected_item_index(Menu* menu, uint32_t index) {
    lv_obj_t* row = required(menu)->row_at(index);
    lv_group_focus_obj(row);
    if (!menu->snaps()) lv_obj_scroll_to_y(menu, lv_obj_get_y(row), LV_ANIM_OFF);
}
