/// The status bar's icons. Each is as wide as its parent and as high as its picture. Everything
/// here needs the UI lock.
#pragma once

#include <cstdint>

#include "applications/services/gui/widget.h"

struct BleStatusIndicator;
struct WifiStatusIndicator;
struct AudioStatusIndicator;
struct UsbStatusIndicator;
struct BatteryStatusIndicator;

enum BleStatusIndicatorState : uint8_t {
    BleStatusIndicatorStateUnknown,  ///< Hidden, as at first.
    BleStatusIndicatorStateDisconnected,
    BleStatusIndicatorStateConnectable,
    BleStatusIndicatorStateConnected,
    BleStatusIndicatorStateMax,
};

enum WifiStatusIndicatorState : uint8_t {
    WifiStatusIndicatorStateUnknown,  ///< Hidden, as at first.
    WifiStatusIndicatorStateDisconnected,
    WifiStatusIndicatorStateConnecting,
    WifiStatusIndicatorStateConnected,
    WifiStatusIndicatorStateMax,
};

BleStatusIndicator* ble_status_indicator_alloc(Widget* parent);
void ble_status_indicator_set_state(BleStatusIndicator* indicator, BleStatusIndicatorState state);

WifiStatusIndicator* wifi_status_indicator_alloc(Widget* parent);
void wifi_status_indicator_set_state(WifiStatusIndicator* indicator,
                                     WifiStatusIndicatorState state);

AudioStatusIndicator* audio_status_indicator_alloc(Widget* parent);
void audio_status_indicator_set_volume(AudioStatusIndicator* indicator, float volume);

UsbStatusIndicator* usb_status_indicator_alloc(Widget* parent);
void usb_status_indicator_set_connection_state(UsbStatusIndicator* indicator, bool is_connected);

BatteryStatusIndicator* battery_status_indicator_alloc(Widget* parent);
Widget* battery_status_indicator_get_base(BatteryStatusIndicator* indicator);

/// In percent; more than 100 stops the system.
void battery_status_indicator_set_charge_amount(BatteryStatusIndicator* indicator, uint8_t charge);
void battery_status_indicator_set_charging_state(BatteryStatusIndicator* indicator,
                                                 bool is_charging);
void battery_status_indicator_set_error_state(BatteryStatusIndicator* indicator, bool is_error);
