#include "applications/services/gui/modules/status_view.h"

#include "applications/services/font_registry/font_registry.h"
#include "applications/services/gui/modules/anim_player_class.h"
#include "applications/services/gui/modules/parts.h"

struct StatusView : Widget {
    StatusView() {
        set_icon(nullptr, false);
        lv_obj_set_width(texts, lv_pct(100));
        lv_obj_set_width(primary_label, lv_pct(100));
        lv_obj_set_style_max_height(primary_label, lv_pct(100), LV_PART_MAIN);
        lv_obj_set_style_text_color(primary_label, lv_color_white(), LV_PART_MAIN);
        lv_obj_set_style_text_color(auxiliary_label, lv_color_hex(0x888888), LV_PART_MAIN);
        show_text(primary_label, nullptr);
        show_text(auxiliary_label, nullptr);
    }

    void style_front() {
        make_flex_row(content);
        lv_obj_set_style_pad_column(content, 2, LV_PART_MAIN);

        lv_obj_set_flex_grow(texts, 1);
        lv_obj_set_height(texts, lv_pct(100));
        lv_obj_set_style_flex_main_place(texts, LV_FLEX_ALIGN_CENTER, LV_PART_MAIN);
        lv_obj_set_style_text_line_space(texts, -2, LV_PART_MAIN);
        lv_obj_set_style_pad_row(texts, -2, LV_PART_MAIN);
        primary_font.apply(texts, kFontRegular5);
    }

    void style_back() {
        lv_obj_set_flex_flow(content, LV_FLEX_FLOW_COLUMN);
        lv_obj_set_flex_align(content, LV_FLEX_ALIGN_END, LV_FLEX_ALIGN_CENTER,
                              LV_FLEX_ALIGN_CENTER);
        lv_obj_set_style_pad_hor(content, 2, LV_PART_MAIN);
        lv_obj_set_style_pad_row(content, 6, LV_PART_MAIN);
        // An 11-pixel icon then takes the room of a 16-pixel animation.
        lv_obj_set_style_pad_left(icon_box, 2, LV_PART_MAIN);
        lv_obj_set_style_pad_top(icon_box, 2, LV_PART_MAIN);
        lv_obj_set_style_pad_right(icon_box, 3, LV_PART_MAIN);
        lv_obj_set_style_pad_bottom(icon_box, 3, LV_PART_MAIN);

        // Half the height, or as much as three lines of text need: the icon then moves up.
        lv_obj_set_height(texts, LV_SIZE_CONTENT);
        lv_obj_set_style_min_height(texts, lv_pct(50), LV_PART_MAIN);
        lv_obj_set_style_pad_row(texts, 2, LV_PART_MAIN);
        lv_obj_set_style_text_align(texts, LV_TEXT_ALIGN_CENTER, LV_PART_MAIN);
        lv_obj_set_width(auxiliary_label, lv_pct(100));
        primary_font.apply(primary_label, kFontRegular9);
        auxiliary_font.apply(auxiliary_label, kFontRegular7);
    }

    void set_icon(const void* source, bool is_animated) {
        const void* image = is_animated ? nullptr : source;
        show_image(still_icon, image);
        lv_obj_set_flag(icon_box, LV_OBJ_FLAG_HIDDEN, !image);

        const auto* path = is_animated ? static_cast<const char*>(source) : nullptr;
        anim_player_set_source(animated_icon, path);
        widget_set_visible(animated_icon, path != nullptr);
    }

    Widget* content = widget_alloc(this);
    lv_obj_t* icon_box = make_box(content, LV_FLEX_FLOW_ROW);
    lv_obj_t* still_icon = lv_image_create(icon_box);
    AnimPlayer* animated_icon = anim_player_alloc(content);
    lv_obj_t* texts = make_box(content, LV_FLEX_FLOW_COLUMN);
    lv_obj_t* primary_label = lv_label_create(texts);
    lv_obj_t* auxiliary_label = lv_label_create(texts);
    Font primary_font;
    Font auxiliary_font;
};

constinit const lv_obj_class_t status_view_lvgl_class =
    widget_class<StatusView>({.name = "widget-status-view"});

StatusView* status_view_alloc(Widget* parent) {
    return widget_create<StatusView>(status_view_lvgl_class, parent);
}

void status_view_free(StatusView* view) {
    widget_free(view);
}

Widget* status_view_get_base(StatusView* view) {
    return required(view);
}

void status_view_set_icon(StatusView* view, const void* source, bool is_animated) {
    required(view)->set_icon(source, is_animated);
}

void status_view_set_primary_text(StatusView* view, const char* text) {
    show_text_wrapped_at_spaces(required(view)->primary_label, text);
}

void status_view_set_auxiliary_text(StatusView* view, const char* text) {
    show_text(required(view)->auxiliary_label, text);
}
