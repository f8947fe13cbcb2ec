/*
 * Shows text through an inner LVGL label, inside a widget that carries the size the caller gave.
 * The widget owns the characters and the scroll settings, while the inner label only points at
 * them. Size changes of the widget decide whether the inner label follows its text or fills the
 * widget.
 */
#include "applications/services/gui/modules/label.h"

#include <cstdarg>

#include "applications/services/font_registry/font_registry.h"
#include "applications/services/gui/widget_class.h"
#include "lib/lvgl_addons/extensions.h"

// Modes are cast unchanged to LVGL's, so the two enums must keep the same order.
static_assert(int{LabelLongContentModeClip} == LV_LABEL_LONG_MODE_CLIP);

struct Label : Widget {
    Label() {
        lv_obj_remove_flag(this, LV_OBJ_FLAG_SCROLLABLE);
        lv_anim_init(&scrolling);
        lv_anim_set_repeat_count(&scrolling, LV_ANIM_REPEAT_INFINITE);
        // The style keeps the pointer, so the setters for the delays can write to `scrolling`
        // directly, and it must live as long as the label.
        lv_obj_set_style_anim(label, &scrolling, LV_PART_MAIN);
    }

    using Events = gfx::EventCodes<LV_EVENT_SIZE_CHANGED>;
    template <lv_event_code_t>
    void on_event(lv_event_t*) {
        lv_obj_set_size(label, inner_size(lv_obj_get_style_width(this, LV_PART_MAIN), w_layout),
                        inner_size(lv_obj_get_style_height(this, LV_PART_MAIN), h_layout));
    }

    /// Either the widget follows the text, or the text has to make do with the widget.
    static int32_t inner_size(int32_t size, bool set_by_layout) {
        // A width of 80 gives 100 %, so the text wraps, cuts or scrolls within 80. A content size
        // gives a content size, unless the parent's layout has set the real one.
        return size == LV_SIZE_CONTENT && !set_by_layout ? LV_SIZE_CONTENT : lv_pct(100);
    }

    // The order matters: the inner label moves to the new characters before the assignment lets go
    // of the old ones. It relies on the move leaving the characters at their address.
    void show(daxo::String new_text) {
        lv_label_set_text_static(label, new_text.c_str());
        text = std::move(new_text);
    }

    lv_obj_t* label = lv_label_create(this);
    // Holds the characters that the inner label points at.
    daxo::String text;
    Font font;
    lv_anim_t scrolling;  ///< Only its waits and repeat count are read.
};

constinit const lv_obj_class_t label_lvgl_class = widget_class<Label>({
    .name = "widget-label",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
    .theme_inheritable = true,
});

Label* label_alloc(Widget* parent) {
    return widget_create<Label>(label_lvgl_class, parent);
}

void label_free(Label* label) {
    widget_free(label);
}

Widget* label_get_base(Label* label) {
    return required(label);
}

void label_set_text(Label* label, const char* text) {
    required(label)->show(daxo::String{required(text)});
}

void label_set_text_fmt(Label* label, const char* fmt, ...) {
    daxo_check(label && fmt);
    va_list args;
    va_start(args, fmt);
    // The new string is complete before `show` replaces the old one, so the arguments may include
    // the label's present text.
    label->show(daxo::String{daxo_string_alloc_vprintf(fmt, args)});
    va_end(args);
}

void label_set_text_color(Label* label, Color color) {
    set_text_color(required(label)->label, color);
}

void label_set_font(Label* label, const char* font_path) {
    daxo_check(label);
    label->font.apply(label->label, font_path);
}

void label_set_line_spacing(Label* label, int32_t spacing) {
    // Set on the widget, not on the inner label, which inherits it as LVGL does with text styles.
    lv_obj_set_style_text_line_space(required(label), spacing, LV_PART_MAIN);
}

void label_set_inline_text_color_formatting(Label* label, bool enable) {
    lv_label_set_recolor(required(label)->label, enable);
}

void label_set_long_content_mode(Label* label, LabelLongContentMode mode) {
    daxo_check(mode < LabelLongContentModeCount);
    lv_label_set_long_mode(required(label)->label, static_cast<lv_label_long_mode_t>(mode));
}

void label_set_long_content_anim_start_delay(Label* label, uint32_t delay_ms) {
    lv_anim_set_delay(&required(label)->scrolling, delay_ms);
}

void label_set_long_content_anim_repeat_delay(Label* label, uint32_t delay_ms) {
    lv_anim_set_repeat_delay(&required(label)->scrolling, delay_ms);
}

void label_set_long_content_anim_speed(Label* label, uint32_t speed) {
    lv_label_ext_set_anim_speed(required(label)->label, speed);
}
