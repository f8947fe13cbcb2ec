#include "applications/services/status_bar/bar.h"

#include "applications/services/gui/modules/flex_layout.h"

namespace {

constexpr int32_t kWidth = 12;
constexpr int32_t kSpacing = 3;

}  // namespace

StatusBarIcons status_bar_icons_alloc(Widget* root, const StatusBarReadings& readings) {
    FlexLayout* layout = flex_layout_alloc(root, FlexLayoutTypeColumn);
    flex_layout_set_spacing(layout, kSpacing);
    Widget* column = flex_layout_get_base(layout);
    widget_move_to_background(column);
    widget_set_align(column, AlignRightMid);
    widget_set_width(column, kWidth);
    widget_set_padding(column, 0, 0, 2, 1);

    const StatusBarIcons icons{
        .ble = ble_status_indicator_alloc(column),
        .wifi = wifi_status_indicator_alloc(column),
        .audio = audio_status_indicator_alloc(column),
        .usb = usb_status_indicator_alloc(column),
        .battery = battery_status_indicator_alloc(column),
    };

    Widget* battery = battery_status_indicator_get_base(icons.battery);
    widget_set_ignore_layout(battery, true);
    widget_set_align(battery, AlignBottomMid);

    audio_status_indicator_set_volume(icons.audio, readings.volume);
    usb_status_indicator_set_connection_state(icons.usb, readings.is_usb_connected);
    battery_status_indicator_set_error_state(icons.battery, false);
    battery_status_indicator_set_charging_state(icons.battery, readings.is_charging);
    battery_status_indicator_set_charge_amount(icons.battery, readings.charge);
    return icons;
}
