/*
 * Builds a white column of header row, display mirror and footer row, and lets callers change the
 * texts and the visibility of the two rows. The member initialisers create the child objects and
 * the constructor body then styles them, so a setter finds its row or label in place. Each setter
 * checks the card pointer through required() and hands the value straight to one child, so the
 * card has no state of its own to keep in step.
 */
#include "applications/services/gui/modules/mirror_card.h"

#include "applications/services/font_registry/font_registry.h"
#include "applications/services/gui/modules/display_mirror.h"
#include "applications/services/gui/modules/parts.h"
#include "applications/services/gui/widget_class.h"

namespace {

constexpr char kLeftIndicator[] = "/ext/apps_assets/shared/images/active_indicator_left_28x7.image";
constexpr char kRightIndicator[] =
    "/ext/apps_assets/shared/images/active_indicator_right_28x7.image";

// Opacity rather than the hidden flag: a hidden row would drop out of the flex column, and the
// mirror would shift whenever the row came or went.
constexpr lv_opa_t opacity(bool shown) {
    return shown ? LV_OPA_COVER : LV_OPA_TRANSP;
}

}  // namespace

struct MirrorCard : Widget {
    MirrorCard() {
        widget_set_background_color(this, color_hex_to_rgb(0xFFFFFF));
        lv_obj_set_style_radius(this, 4, LV_PART_MAIN);
        lv_obj_set_flex_flow(this, LV_FLEX_FLOW_COLUMN);
        lv_obj_set_flex_align(this, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER,
                              LV_FLEX_ALIGN_CENTER);
        lv_obj_set_style_pad_row(this, 8, LV_PART_MAIN);
        // Colour and font are set once here, and the labels in both rows inherit them, because
        // make_box() strips the styles of the boxes in between.
        lv_obj_set_style_text_color(this, lv_color_black(), LV_PART_MAIN);
        lv_obj_set_style_text_font(this, small_font, LV_PART_MAIN);

        make_flex_row(header);
        lv_obj_set_style_pad_column(header, 4, LV_PART_MAIN);
        lv_obj_set_style_pad_top(header, 3, LV_PART_MAIN);
        lv_obj_set_style_pad_bottom(header, 1, LV_PART_MAIN);
        show_image(left_indicator, kLeftIndicator);
        lv_obj_set_style_pad_left(header_label, 1, LV_PART_MAIN);
        show_image(right_indicator, kRightIndicator);

        widget_set_size_content(mirror);
        widget_set_background_color(mirror, color_hex_to_rgb(0x000000));
        lv_obj_set_style_pad_all(mirror, 1, LV_PART_MAIN);
        lv_obj_set_style_radius(mirror, 3, LV_PART_MAIN);
        // Without the clip, the mirror's square content would paint over the rounded corners of
        // its frame.
        lv_obj_set_style_clip_corner(mirror, true, LV_PART_MAIN);

        lv_obj_set_style_flex_cross_place(footer, LV_FLEX_ALIGN_END, LV_PART_MAIN);
        lv_obj_set_style_pad_column(footer, 2, LV_PART_MAIN);
        // Shifts the footer after the flex layout has placed it: the gap of 8 above it looks like
        // 6, while the gap between header and mirror stays 8.
        lv_obj_set_style_translate_y(footer, -2, LV_PART_MAIN);
        lv_obj_set_style_text_font(primary_label, large_font, LV_PART_MAIN);
    }

    // The order of these members matters: a box must exist before the objects made inside it, and
    // the column stacks its children in the order of their creation. The fonts are members because
    // a style keeps only a pointer to its font.
    Font small_font{kFontRegular5};
    Font large_font{kFontRegular7};
    lv_obj_t* header = make_box(this, LV_FLEX_FLOW_ROW);
    lv_obj_t* left_indicator = lv_image_create(header);
    lv_obj_t* header_label = lv_label_create(header);
    lv_obj_t* right_indicator = lv_image_create(header);
    Widget* mirror = display_mirror_get_base(display_mirror_alloc(this));
    lv_obj_t* footer = make_box(this, LV_FLEX_FLOW_ROW);
    lv_obj_t* primary_label = lv_label_create(footer);
    lv_obj_t* secondary_label = lv_label_create(footer);
};

constinit const lv_obj_class_t mirror_card_lvgl_class =
    widget_class<MirrorCard>({.name = "widget-mirror-card"});

MirrorCard* mirror_card_alloc(Widget* parent) {
    return widget_create<MirrorCard>(mirror_card_lvgl_class, parent);
}

void mirror_card_free(MirrorCard* card) {
    widget_free(card);
}

Widget* mirror_card_get_base(MirrorCard* card) {
    return required(card);
}

void mirror_card_set_show_header(MirrorCard* card, bool show) {
    lv_obj_set_style_opa(required(card)->header, opacity(show), LV_PART_MAIN);
}

void mirror_card_set_show_footer(MirrorCard* card, bool show) {
    lv_obj_set_style_opa(required(card)->footer, opacity(show), LV_PART_MAIN);
}

void mirror_card_set_header_text(MirrorCard* card, const char* text) {
    lv_label_set_text(required(card)->header_label, text);
}

void mirror_card_set_footer_primary_text(MirrorCard* card, const char* text) {
    lv_label_set_text(required(card)->primary_label, text);
}

void mirror_card_set_footer_secondary_text(MirrorCard* card, const char* text) {
    lv_label_set_text(required(card)->secondary_label, text);
}
