#include "applications/settings/matter_settings/matter_code_view.h"

#include "applications/services/font_registry/font_registry.h"
#include "applications/services/gui/modules/image.h"
#include "applications/services/gui/modules/qr_code.h"
#include "applications/services/gui/widget_class.h"
#include "lib/graphics/lvgl.h"
#include "lib/settings_helpers/settings_views.h"

namespace {

constexpr char kFont[] = "/ext/apps_assets/shared/fonts/vesk_regular_7.font";
constexpr lv_color_t kGrey = rgb_color(0x666666);
constexpr lv_color_t kBlack = rgb_color(0x000000);
constexpr int32_t kQrSize = 66;
constexpr int32_t kLogoSize = 21;
constexpr int32_t kWordHeight = 9;  ///< The word's image and its top padding.
constexpr int32_t kWordGap = 8;
constexpr int32_t kLine = 9;  ///< The font's line, and the step between the labels.

}  // namespace

/// Fills its parent: the QR code at the top right, the mark at the top left, and the manual code
/// with its captions at the bottom left, all on white.
struct MatterCodeView : Widget {
    MatterCodeView() {
        lv_obj_remove_flag(this, LV_OBJ_FLAG_SCROLLABLE);
        widget_set_padding(this, 3, 3, 7, 5);
        widget_set_background_color(this, settings::kWhite);
        settings::set_radius(this, 4);

        qr_code_set_size(qr_code, kQrSize);
        Widget* code = qr_code_get_base(qr_code);
        widget_set_size_content(code);
        widget_set_align(code, AlignTopRight);
        widget_set_pos_y(code, -4);  // into the top padding, so that the code fits the display

        Image* logo = image_alloc(this);
        image_set_source(logo, "/ext/apps_assets/matter_settings/images/matter_back_21x21.image");
        widget_set_size_content(image_get_base(logo));
        widget_set_align(image_get_base(logo), AlignTopLeft);

        Image* word = image_alloc(this);
        image_set_source(word,
                         "/ext/apps_assets/matter_settings/images/matter_text_back_42x8.image");
        Widget* word_base = image_get_base(word);
        widget_set_size_content(word_base);
        widget_set_padding(word_base, 0, 0, 1, 0);
        widget_set_align(word_base, AlignTopLeft);
        widget_set_pos(word_base, kLogoSize + kWordGap, (kLogoSize - kWordHeight) / 2);

        caption(manual_code_label, kGrey, "", 0);
        caption(manual_title_label, kGrey, "Manual code:", kLine + 3);
        caption(state_line_label, kBlack, "Ready to pair", 2 * kLine + 3 + 6);
    }

    /// A line in the view's font, `above_bottom` pixels over the bottom edge.
    void caption(lv_obj_t* label, lv_color_t color, const char* text, int32_t above_bottom) {
        lv_obj_set_style_text_font(label, font, LV_PART_MAIN);
        lv_obj_set_style_text_color(label, color, LV_PART_MAIN);
        lv_label_set_text(label, text);
        lv_obj_align(label, LV_ALIGN_BOTTOM_LEFT, 0, -above_bottom);
    }

    Font font{kFont};
    QRCode* qr_code = qr_code_alloc(this);
    lv_obj_t* manual_code_label = lv_label_create(this);
    lv_obj_t* manual_title_label = lv_label_create(this);
    lv_obj_t* state_line_label = lv_label_create(this);
};

constinit const lv_obj_class_t matter_code_view_lvgl_class =
    widget_class<MatterCodeView>({.name = "widget-matter-code-view"});

MatterCodeView* matter_code_view_alloc(Widget* parent) {
    return widget_create<MatterCodeView>(matter_code_view_lvgl_class, parent);
}

void matter_code_view_free(MatterCodeView* view) {
    widget_free(required(view));
}

void matter_code_view_set_codes(MatterCodeView* view, const char* qr_text,
                                const char* manual_code) {
    daxo_check(view && qr_text && manual_code);
    lv_label_set_text(view->manual_code_label, manual_code);
    qr_code_set_data(view->qr_code, qr_text);
}
