#include "applications/settings/matter_settings/matter_code_view.h"

#include "applications/services/gui/modules/image.h"
#include "applications/services/gui/modules/label.h"
#include "applications/services/gui/modules/qr_code.h"
#include "lib/graphics/lvgl.h"
#include "lib/settings_helpers/settings_views.h"

namespace {

constexpr char kFont[] = "/ext/apps_assets/shared/fonts/vesk_regular_7.font";
constexpr Color kGrey{.b = 0x66, .g = 0x66, .r = 0x66, .a = 0xFF};
constexpr Color kBlack{.b = 0x00, .g = 0x00, .r = 0x00, .a = 0xFF};
constexpr int32_t kQrSize = 66;
constexpr int32_t kLine = 9;  ///< The font's line, and the step between the labels.

Label* caption(Widget* parent, Color color, const char* text, int32_t above_bottom) {
    Label* label = label_alloc(parent);
    label_set_font(label, kFont);
    label_set_text_color(label, color);
    label_set_text(label, text);
    Widget* base = label_get_base(label);
    widget_set_size_content(base);
    widget_set_align(base, AlignBottomLeft);
    widget_set_pos_y(base, -above_bottom);
    return label;
}

}  // namespace

struct MatterCodeView {
    Widget* base;
    QRCode* qr_code;
    Label* manual_code_label;
};

MatterCodeView* matter_code_view_alloc(Widget* parent) {
    auto* view = new MatterCodeView{};
    view->base = widget_alloc(parent);
    widget_set_padding(view->base, 3, 3, 7, 5);
    widget_set_background_color(view->base, settings::kWhite);
    settings::set_radius(view->base, 4);

    view->qr_code = qr_code_alloc(view->base);
    qr_code_set_size(view->qr_code, kQrSize);
    Widget* code = qr_code_get_base(view->qr_code);
    widget_set_size_content(code);
    widget_set_align(code, AlignTopRight);
    widget_set_pos_y(code, -4);  // into the top padding, so that the code fits the display

    Image* logo = image_alloc(view->base);
    image_set_source(logo, "/ext/apps_assets/matter_settings/images/matter_back_21x21.image");
    widget_set_size_content(image_get_base(logo));
    widget_set_align(image_get_base(logo), AlignTopLeft);

    Image* word = image_alloc(view->base);
    image_set_source(word, "/ext/apps_assets/matter_settings/images/matter_text_back_42x8.image");
    Widget* word_base = image_get_base(word);
    widget_set_size_content(word_base);
    widget_set_padding(word_base, 0, 0, 1, 0);
    widget_set_align(word_base, AlignTopLeft);
    widget_set_pos(word_base, 21 + 8, (21 - 9) / 2);

    view->manual_code_label = caption(view->base, kGrey, "", 0);
    caption(view->base, kGrey, "Manual code:", kLine + 3);
    caption(view->base, kBlack, "Ready to pair", 2 * kLine + 3 + 6);
    return view;
}

void matter_code_view_free(MatterCodeView* view) {
    daxo_check(view);
    widget_free(view->base);
    delete view;
}

void matter_code_view_set_codes(MatterCodeView* view, const char* qr_text,
                                const char* manual_code) {
    daxo_check(view && qr_text && manual_code);
    label_set_text(view->manual_code_label, manual_code);
    qr_code_set_data(view->qr_code, qr_text);
}
