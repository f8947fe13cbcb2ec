#include "applications/services/status_bar/indicators.h"

#include <array>

#include "applications/services/gui/widget_class.h"

#define ICON(name) "/ext/apps_assets/status_bar/images/" name ".image"

namespace {

constexpr int32_t kFullCharge = 100;
constexpr int32_t kBatteryWidth = 8;
constexpr int32_t kBatteryHeight = 18;

/// By state; the first, Unknown, has none.
using RadioIcons = std::array<const char*, 4>;

constexpr RadioIcons kBleIcons = {nullptr, ICON("ble_disconnected_8x8"), ICON("ble_connecting_8x8"),
                                  ICON("ble_8x8")};
constexpr RadioIcons kWifiIcons = {nullptr, ICON("wifi_disconnected_8x8"),
                                   ICON("wifi_connecting_8x8"), ICON("wifi_8x8")};

void set_visible(lv_obj_t* obj, bool visible) {
    lv_obj_set_flag(obj, LV_OBJ_FLAG_HIDDEN, !visible);
}

lv_obj_t* add_icon(lv_obj_t* parent, const char* path) {
    lv_obj_t* image = lv_image_create(parent);
    lv_image_set_src(image, path);
    lv_obj_center(image);
    return image;
}

struct RadioIndicator : Widget {
    RadioIndicator() { set_visible(this, false); }

    void show(const RadioIcons& icons, uint8_t state) {
        daxo_check(state < icons.size());
        if (std::exchange(shown_state, state) == state) return;
        lv_image_set_src(image, icons[state]);
        set_visible(this, icons[state] != nullptr);
    }

    lv_obj_t* image = add_icon(this, nullptr);
    uint8_t shown_state = 0;
};

}  // namespace

struct BleStatusIndicator : RadioIndicator {};
struct WifiStatusIndicator : RadioIndicator {};

struct AudioStatusIndicator : Widget {
    lv_obj_t* on = add_icon(this, ICON("sound_on_8x8"));
    lv_obj_t* off = add_icon(this, ICON("sound_off_8x8"));
};

struct UsbStatusIndicator : Widget {
    UsbStatusIndicator() { add_icon(this, ICON("usb_8x12")); }
};

struct BatteryStatusIndicator : Widget {
    BatteryStatusIndicator() {
        lv_obj_set_flex_flow(this, LV_FLEX_FLOW_COLUMN);
        lv_obj_set_flex_align(this, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER,
                              LV_FLEX_ALIGN_CENTER);

        lv_obj_set_size(bar, kBatteryWidth, kBatteryHeight);
        lv_bar_set_range(bar, 0, kFullCharge);
        lv_obj_set_style_bg_opa(bar, LV_OPA_COVER, LV_PART_INDICATOR);
        lv_obj_set_style_pad_top(bar, 3, LV_PART_MAIN);
        lv_obj_set_style_pad_bottom(bar, 2, LV_PART_MAIN);
        lv_obj_set_style_pad_left(bar, 2, LV_PART_MAIN);
        lv_obj_set_style_pad_right(bar, 2, LV_PART_MAIN);

        lv_obj_set_style_margin_top(label, 1, LV_PART_MAIN);
        lv_obj_set_style_pad_left(label, 1, LV_PART_MAIN);
        lv_obj_set_style_text_font(label, lv_theme_get_font_small(this), LV_PART_MAIN);
        lv_obj_set_style_text_color(label, lv_color_white(), LV_PART_MAIN);
    }

    lv_obj_t* outline = add_icon(this, ICON("battery_8x18"));
    lv_obj_t* bar = lv_bar_create(outline);
    lv_obj_t* charging_mark = add_icon(bar, ICON("battery_charging_4x7"));
    lv_obj_t* error_mark = add_icon(outline, ICON("battery_error_2x9"));
    lv_obj_t* label = lv_label_create(this);
};

namespace {

template <typename T>
consteval lv_obj_class_t indicator_class(const char* name) {
    return widget_class<T>({.name = name, .width_def = LV_PCT(100), .height_def = LV_SIZE_CONTENT});
}

constexpr auto kBleClass = indicator_class<BleStatusIndicator>("widget-ble-state-indicator");
constexpr auto kWifiClass = indicator_class<WifiStatusIndicator>("widget-wifi-state-indicator");
constexpr auto kAudioClass = indicator_class<AudioStatusIndicator>("widget-audio-state-indicator");
constexpr auto kUsbClass = indicator_class<UsbStatusIndicator>("widget-usb-state-indicator");
constexpr auto kBatteryClass =
    indicator_class<BatteryStatusIndicator>("widget-battery-state-indicator");

}  // namespace

BleStatusIndicator* ble_status_indicator_alloc(Widget* parent) {
    return widget_create<BleStatusIndicator>(kBleClass, parent);
}

void ble_status_indicator_set_state(BleStatusIndicator* indicator, BleStatusIndicatorState state) {
    required(indicator)->show(kBleIcons, state);
}

WifiStatusIndicator* wifi_status_indicator_alloc(Widget* parent) {
    return widget_create<WifiStatusIndicator>(kWifiClass, parent);
}

void wifi_status_indicator_set_state(WifiStatusIndicator* indicator,
                                     WifiStatusIndicatorState state) {
    required(indicator)->show(kWifiIcons, state);
}

AudioStatusIndicator* audio_status_indicator_alloc(Widget* parent) {
    return widget_create<AudioStatusIndicator>(kAudioClass, parent);
}

void audio_status_indicator_set_volume(AudioStatusIndicator* indicator, float volume) {
    set_visible(required(indicator)->on, volume > 0);
    set_visible(indicator->off, volume <= 0);
}

UsbStatusIndicator* usb_status_indicator_alloc(Widget* parent) {
    return widget_create<UsbStatusIndicator>(kUsbClass, parent);
}

void usb_status_indicator_set_connection_state(UsbStatusIndicator* indicator, bool is_connected) {
    widget_set_visible(indicator, is_connected);
}

BatteryStatusIndicator* battery_status_indicator_alloc(Widget* parent) {
    return widget_create<BatteryStatusIndicator>(kBatteryClass, parent);
}

Widget* battery_status_indicator_get_base(BatteryStatusIndicator* indicator) {
    return required(indicator);
}

void battery_status_indicator_set_charge_amount(BatteryStatusIndicator* indicator, uint8_t charge) {
    daxo_check(indicator && charge <= kFullCharge);
    lv_bar_set_value(indicator->bar, charge, LV_ANIM_OFF);
    lv_label_set_text_fmt(indicator->label, "%u", charge);
}

void battery_status_indicator_set_charging_state(BatteryStatusIndicator* indicator,
                                                 bool is_charging) {
    set_visible(required(indicator)->charging_mark, is_charging);
}

void battery_status_indicator_set_error_state(BatteryStatusIndicator* indicator, bool is_error) {
    set_visible(required(indicator)->bar, !is_error);
    set_visible(indicator->error_mark, is_error);
}
