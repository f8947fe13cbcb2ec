/// The status bar's column of icons on the System layer of the back display, in the last 12
/// columns that the Main layer leaves it. Under the UI lock.
#pragma once

#include "applications/services/status_bar/indicators.h"

struct StatusBarIcons {
    BleStatusIndicator* ble;
    WifiStatusIndicator* wifi;
    AudioStatusIndicator* audio;
    UsbStatusIndicator* usb;
    BatteryStatusIndicator* battery;
};

/// What the icons show first; Bluetooth and Wi-Fi stay hidden until their state is known.
struct StatusBarReadings {
    float volume;
    bool is_usb_connected;
    bool is_charging;
    uint8_t charge;  ///< In percent.
};

/// `root` is the System layer's on the back display.
StatusBarIcons status_bar_icons_alloc(Widget* root, const StatusBarReadings& readings);
