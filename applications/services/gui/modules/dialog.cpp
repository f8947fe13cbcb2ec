#include "applications/services/gui/modules/dialog.h"

#include "applications/services/gui/modules/parts.h"
#include "applications/services/gui/widget_class.h"
#include "applications/services/input/input.h"
#include "lib/daxo/bind.h"
#include "lib/lvgl_addons/extensions.h"

namespace {

struct DialogOption : Part<> {
    DialogOption() {
        make_flex_row(this);
        lv_label_set_text_static(arrow, kCursorText);
        lv_label_set_long_mode(label, LV_LABEL_LONG_MODE_SCROLL);
    }

    void set_focused(bool focused) {
        for (lv_obj_t* obj : {static_cast<lv_obj_t*>(this), arrow, label}) {
            lv_obj_set_state(obj, LV_STATE_FOCUSED, focused);
        }
    }

    void set_focused_color(Color color) {
        for (lv_obj_t* obj : {arrow, label}) {
            lv_obj_set_style_text_color(obj, to_lv_color(color), LV_STATE_FOCUSED);
        }
    }

    lv_obj_t* arrow = widget_create(dialog_cursor_lvgl_class, this);
    lv_obj_t* label = lv_label_create(this);
};

}  // namespace

struct Dialog : Widget {
    Dialog() {
        show_image(icon, nullptr);
        lv_label_set_long_mode(text_main, LV_LABEL_LONG_MODE_DOTS);
        lv_label_set_long_mode(text_sub, LV_LABEL_LONG_MODE_DOTS);
        lv_label_ext_set_max_lines(text_sub, 1);
        show_text(text_sub, nullptr);
        select(0);
    }

    void style_front() {
        lv_obj_set_style_margin_right(icon, 2, LV_PART_MAIN);
        lv_obj_set_flex_flow(text_box, LV_FLEX_FLOW_COLUMN);
        lv_obj_set_style_flex_main_place(text_box, LV_FLEX_ALIGN_CENTER, LV_PART_MAIN);
        lv_obj_set_size(text_box, lv_pct(100), lv_pct(100));
        lv_obj_set_flex_grow(text_box, 1);
        // Two lines fill the matrix only when they share the room for accents and descenders.
        lv_obj_set_style_pad_row(text_box, -2, LV_PART_MAIN);
        lv_obj_set_style_pad_row(option_box, -2, LV_PART_MAIN);
    }

    void style_back() {
        lv_obj_set_width(text_box, lv_pct(100));
        lv_obj_set_width(option_box, lv_pct(100));
    }

    bool on_input(const InputEvent& event) {
        if (event.type != InputTypeShort) return false;
        switch (event.key) {
        case InputKeyUp: select(1); return true;
        case InputKeyDown: select(0); return true;
        case InputKeyOk:
        case InputKeyStart:
            if (callback) callback(selected);
            return true;
        default: return false;
        }
    }

    void select(uint8_t index) {
        selected = index;
        options[0]->set_focused(index == 0);
        options[1]->set_focused(index == 1);
    }

    lv_obj_t* icon = lv_image_create(this);
    lv_obj_t* text_box = make_box(this, LV_FLEX_FLOW_ROW);
    lv_obj_t* text_main = widget_create(dialog_text_lvgl_class, text_box);
    lv_obj_t* text_sub = widget_create(dialog_text_sub_lvgl_class, text_box);
    lv_obj_t* option_box = make_box(this, LV_FLEX_FLOW_COLUMN);
    DialogOption* options[2] = {
        widget_create<DialogOption>(dialog_option_lvgl_class, option_box),
        widget_create<DialogOption>(dialog_option_lvgl_class, option_box),
    };
    uint8_t selected = 0;
    daxo::Callback<void(uint8_t)> callback;
};

constinit const lv_obj_class_t dialog_lvgl_class = widget_class<Dialog>({.name = "widget-dialog"});

constinit const lv_obj_class_t dialog_option_lvgl_class = widget_class<DialogOption>({
    .base_class = &lv_obj_class,
    .name = "dialog-option",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
});

constinit const lv_obj_class_t dialog_text_lvgl_class = {
    .base_class = &lv_label_class,
    .name = "dialog-text",
};

constinit const lv_obj_class_t dialog_text_sub_lvgl_class = {
    .base_class = &lv_label_class,
    .name = "dialog-text-sub",
};

constinit const lv_obj_class_t dialog_cursor_lvgl_class = {
    .base_class = &lv_label_class,
    .name = "dialog-cursor",
};

Dialog* dialog_alloc(Widget* parent) {
    return widget_create<Dialog>(dialog_lvgl_class, parent);
}

void dialog_free(Dialog* dialog) {
    widget_free(dialog);
}

Widget* dialog_get_base(Dialog* dialog) {
    return required(dialog);
}

void dialog_set_text(Dialog* dialog, const char* text) {
    lv_label_set_text(required(dialog)->text_main, text);
}

void dialog_set_text_sub(Dialog* dialog, const char* text) {
    show_text(required(dialog)->text_sub, text);
}

void dialog_set_icon(Dialog* dialog, const char* source) {
    show_image(required(dialog)->icon, source);
}

void dialog_set_options(Dialog* dialog, const char* text_0, const char* text_1) {
    lv_label_set_text(required(dialog)->options[0]->label, text_0);
    lv_label_set_text(dialog->options[1]->label, text_1);
}

void dialog_set_option_colors(Dialog* dialog, Color color_0, Color color_1) {
    required(dialog)->options[0]->set_focused_color(color_0);
    dialog->options[1]->set_focused_color(color_1);
}

void dialog_select_option(Dialog* dialog, uint8_t index) {
    daxo_check(dialog && index < std::size(dialog->options));
    dialog->select(index);
}

void dialog_set_callback(Dialog* dialog, DialogCallback callback, void* context) {
    required(dialog)->callback = {callback, context};
}
