#include "applications/settings/wifi_settings/wifi_views.h"

#include "applications/services/gui/modules/flex_layout.h"
#include "applications/services/gui/modules/image.h"
#include "applications/services/gui/modules/label.h"
#include "applications/services/gui/modules/qr_code.h"
#include "lib/config/product.h"
#include "lib/graphics/lvgl.h"
#include "lib/settings_helpers/settings_views.h"

namespace {

constexpr char kFont5[] = "/ext/apps_assets/shared/fonts/vesk_regular_5.font";
constexpr char kFont7[] = "/ext/apps_assets/shared/fonts/vesk_regular_7.font";
constexpr char kFont9[] = "/ext/apps_assets/shared/fonts/vesk_regular_9.font";

constexpr char kOkFront[] = "/ext/apps_assets/wifi_settings/images/wifi_front_ok_8x8.image";
constexpr char kErrorFront[] = "/ext/apps_assets/wifi_settings/images/wifi_front_error_8x8.image";
constexpr char kOkBack[] = "/ext/apps_assets/wifi_settings/images/wifi_back_ok_11x11.image";
constexpr char kErrorBack[] = "/ext/apps_assets/wifi_settings/images/wifi_back_error_11x11.image";

constexpr Color kCyan{.b = 0xD9, .g = 0xB8, .r = 0x00, .a = 0xFF};
constexpr Color kRed{.b = 0x18, .g = 0x00, .r = 0xED, .a = 0xFF};
constexpr Color kWhite{.b = 0xFF, .g = 0xFF, .r = 0xFF, .a = 0xFF};
constexpr Color kBlack{.b = 0x00, .g = 0x00, .r = 0x00, .a = 0xFF};
constexpr Color kGrey{.b = 0x88, .g = 0x88, .r = 0x88, .a = 0xFF};

constexpr int32_t kQrWidth = 66;

Label* text(Widget* parent, const char* font, Color color, const char* content) {
    Label* label = label_alloc(parent);
    label_set_font(label, font);
    label_set_text_color(label, color);
    label_set_text(label, content);
    widget_set_size_content(label_get_base(label));
    return label;
}

void scroll_when_long(Label* label) {
    Widget* base = label_get_base(label);
    widget_set_width(base, lv_pct(100));
    label_set_long_content_mode(label, LabelLongContentModeScroll);
}

FlexLayout* row(Widget* parent, int32_t spacing) {
    FlexLayout* layout = flex_layout_alloc(parent, FlexLayoutTypeRow);
    flex_layout_set_spacing(layout, spacing);
    flex_layout_set_align(layout, FlexLayoutAlignStart, FlexLayoutAlignCenter,
                          FlexLayoutAlignCenter);
    return layout;
}

}  // namespace

WifiStateView wifi_state_view_alloc(Widget* parent, GuiDisplayId display) {
    const bool is_front = display == GuiDisplayIdFront;
    Widget* box = parent;
    if (!is_front) {
        box = widget_alloc(parent);
        widget_set_size(box, lv_pct(100), LV_SIZE_CONTENT);
        widget_set_margin(box, 2, 2, 2, 0);
        widget_set_padding(box, 3, 4, 3, 3);
        widget_set_background_color(box, kWhite);
        settings::set_radius(box, 5);
    }
    FlexLayout* line = row(box, is_front ? 2 : 4);
    if (!is_front) widget_set_height_content(flex_layout_get_base(line));

    Image* icon = image_alloc(flex_layout_get_base(line));
    widget_set_size_content(image_get_base(icon));
    if (!is_front) {
        settings::set_image_color(image_get_base(icon), kBlack);
    }

    FlexLayout* column = flex_layout_alloc(flex_layout_get_base(line), FlexLayoutTypeColumn);
    flex_layout_set_child_widget_grow(line, flex_layout_get_base(column), 1);
    widget_set_height_content(flex_layout_get_base(column));
    const Color ink = is_front ? kWhite : kBlack;
    Label* state = text(flex_layout_get_base(column), is_front ? kFont5 : kFont9, ink, "");
    Label* name = text(flex_layout_get_base(column), is_front ? kFont5 : kFont7, ink, "");
    scroll_when_long(name);
    text(flex_layout_get_base(line), is_front ? kFont5 : kFont9, ink, ">");
    return {icon, state, name};
}

void wifi_state_view_set_state(const WifiStateView& view, GuiDisplayId display, bool is_connected,
                               const char* name) {
    const bool is_front = display == GuiDisplayIdFront;
    image_set_source(view.icon, is_front ? (is_connected ? kOkFront : kErrorFront)
                                         : (is_connected ? kOkBack : kErrorBack));
    label_set_text(view.state, is_connected ? "Connected" : "Offline");
    if (is_front) label_set_text_color(view.state, is_connected ? kCyan : kRed);
    label_set_text(view.name, name);
}

WifiInfoView wifi_info_view_alloc(Widget* parent, GuiDisplayId display) {
    if (display == GuiDisplayIdFront) {
        FlexLayout* line = row(parent, 2);
        FlexLayout* column = flex_layout_alloc(flex_layout_get_base(line), FlexLayoutTypeColumn);
        flex_layout_set_child_widget_grow(line, flex_layout_get_base(column), 1);
        widget_set_height_content(flex_layout_get_base(column));
        text(flex_layout_get_base(column), kFont5, kWhite, "IP address ");
        Label* address = text(flex_layout_get_base(column), kFont5, kWhite, "");
        Image* back = image_alloc(flex_layout_get_base(line));
        image_set_source(back, "/ext/apps_assets/wifi_settings/images/back_arrow_5x5.image");
        widget_set_size_content(image_get_base(back));
        widget_set_margin(image_get_base(back), 0, 2, 0, 0);
        return {address};
    }

    FlexLayout* column = flex_layout_alloc(parent, FlexLayoutTypeColumn);
    flex_layout_set_spacing(column, 6);
    widget_set_padding(flex_layout_get_base(column), 2, 4, 4, 0);
    FlexLayout* line = row(flex_layout_get_base(column), 0);
    widget_set_height_content(flex_layout_get_base(line));
    text(flex_layout_get_base(line), kFont7, kWhite, "IP address ");
    Label* address = text(flex_layout_get_base(line), kFont7, kGrey, "");

    Widget* button = widget_alloc(flex_layout_get_base(column));
    widget_set_size(button, lv_pct(100), 15);
    widget_set_background_color(button, kWhite);
    settings::set_radius(button, 4);
    Label* caption = text(button, kFont9, kBlack, "\u25B6 Back");
    widget_set_align(label_get_base(caption), AlignCenter);
    return {address};
}

void wifi_info_view_set_address(const WifiInfoView& view, bool is_connected, const char* text) {
    label_set_text(view.address, is_connected ? text : "none");
}

Widget* wifi_not_connected_view_alloc(Widget* parent) {
    Widget* view = widget_alloc(parent);
    widget_set_background_color(view, kBlack);
    FlexLayout* line = row(view, 4);
    widget_set_padding(flex_layout_get_base(line), 4, 4, 4, 4);
    flex_layout_set_align(line, FlexLayoutAlignSpaceBetween, FlexLayoutAlignCenter,
                          FlexLayoutAlignCenter);

    FlexLayout* column = flex_layout_alloc(flex_layout_get_base(line), FlexLayoutTypeColumn);
    flex_layout_set_spacing(column, 4);
    flex_layout_set_child_widget_grow(line, flex_layout_get_base(column), 1);
    widget_set_height_content(flex_layout_get_base(column));
    Image* icon = image_alloc(flex_layout_get_base(column));
    image_set_source(icon, "/ext/apps_assets/settings/images/wifi_back_12x12.image");
    widget_set_size_content(image_get_base(icon));
    settings::set_image_color(image_get_base(icon), kWhite);
    Label* hint =
        text(flex_layout_get_base(column), kFont7, kWhite, "Connect to\nWi-Fi via PC\nor VESK App");
    label_set_line_spacing(hint, -1);

    QRCode* code = qr_code_alloc(flex_layout_get_base(line));
    qr_code_set_size(code, kQrWidth - 6);
    qr_code_set_data(code, product::kWifiHelpAddress);
    Widget* frame = qr_code_get_base(code);
    widget_set_size_content(frame);
    widget_set_padding(frame, 3, 3, 3, 3);
    widget_set_background_color(frame, kWhite);
    settings::set_radius(frame, 3);
    return view;
}
