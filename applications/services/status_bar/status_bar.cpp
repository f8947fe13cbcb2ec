#include "applications/services/status_bar/status_bar.h"

#include "applications/services/audio/audio.h"
#include "applications/services/ble/ble.h"
#include "applications/services/gui/gui.h"
#include "applications/services/power/power.h"
#include "applications/services/status_bar/bar.h"
#include "applications/services/wifi/wifi.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr uint8_t kFullCharge = 100;

constexpr WifiStatusIndicatorState to_indicator(WifiState state) {
    switch (state) {
    case WifiStateDisconnected: return WifiStatusIndicatorStateDisconnected;
    case WifiStateConnected: return WifiStatusIndicatorStateConnected;
    case WifiStateConnecting:
    case WifiStateDisconnecting:
    case WifiStateReconnecting: return WifiStatusIndicatorStateConnecting;
    default: return WifiStatusIndicatorStateUnknown;
    }
}

constexpr BleStatusIndicatorState to_indicator(BleServiceStatus status) {
    switch (status) {
    case BleServiceStatusAdvertising:
    case BleServiceStatusConnectable: return BleStatusIndicatorStateConnectable;
    case BleServiceStatusConnected: return BleStatusIndicatorStateConnected;
    case BleServiceStatusError: return BleStatusIndicatorStateDisconnected;
    default: return BleStatusIndicatorStateUnknown;  // Off, or not yet known.
    }
}

}  // namespace

struct StatusBar {
    StatusBar();
    void run() { loop_.run(); }

private:
    // On the publishers' threads, which could not answer a question from here.
    void on_power_event(const PowerEvent& event);
    void on_audio_event(AudioEvent event) {
        if (event == AudioEventVolumeUpdate) volume_changed_.raise();
    }

    // Each asks its service first, so that the UI lock is not held while it waits.
    void show_charging();
    void show_charge();
    void show_usb();
    void show_volume();

    void show_wifi(const WifiInfo& info) {
        const GuiLock lock{gui_};
        wifi_status_indicator_set_state(icons_.wifi, to_indicator(info.state));
    }

    void show_ble(const BleState& state) {
        const GuiLock lock{gui_};
        ble_status_indicator_set_state(icons_.ble, to_indicator(state.status));
    }

    PowerInfo power_info() const {
        PowerInfo info;
        power_get_info(power_, &info);
        return info;
    }

    daxo::Record<Gui> gui_{RECORD_GUI};
    daxo::Record<Power> power_{RECORD_POWER};
    daxo::Record<Audio> audio_{RECORD_AUDIO};
    daxo::Record<Wifi> wifi_{RECORD_WIFI};
    daxo::Record<Ble> ble_{RECORD_BLE};

    StatusBarIcons icons_;

    daxo::EventLoop loop_;
    daxo::Wakeup charging_changed_{loop_, daxo::bind<&StatusBar::show_charging>(this)};
    daxo::Wakeup charge_changed_{loop_, daxo::bind<&StatusBar::show_charge>(this)};
    daxo::Wakeup usb_changed_{loop_, daxo::bind<&StatusBar::show_usb>(this)};
    daxo::Wakeup volume_changed_{loop_, daxo::bind<&StatusBar::show_volume>(this)};
    daxo::Mailbox<WifiInfo> wifi_info_{loop_, daxo::bind<&StatusBar::show_wifi>(this),
                                       daxo::kKeepNewest};
    daxo::Mailbox<BleState> ble_states_{loop_, daxo::bind<&StatusBar::show_ble>(this),
                                        daxo::kKeepNewest};

    // Made before the constructor's first reading, so that no change falls in between.
    daxo::Subscription<PowerEvent> power_subscription_{
        power_get_pubsub(power_), daxo::bind<&StatusBar::on_power_event>(this)};
    daxo::Subscription<AudioEvent> audio_subscription_{
        audio_get_pubsub(audio_), daxo::bind<&StatusBar::on_audio_event>(this)};
    daxo::Subscription<WifiInfo> wifi_subscription_{wifi_get_state(wifi_), wifi_info_};
    daxo::Subscription<BleState> ble_subscription_{ble_get_pubsub(ble_), ble_states_};
};

StatusBar::StatusBar() {
    const PowerInfo info = power_info();
    const bool is_usb_connected = power_is_usb_connected(power_);
    const float volume = audio_get_volume(audio_);

    const GuiLock lock{gui_};
    icons_ = status_bar_icons_alloc(gui_get_root(gui_, GuiLayerIdSystem, GuiDisplayIdBack),
                                    {.volume = volume,
                                     .is_usb_connected = is_usb_connected,
                                     .is_charging = info.is_charging,
                                     .charge = info.charge});
}

void StatusBar::on_power_event(const PowerEvent& event) {
    switch (event.type) {
    case PowerEventChargingStateUpdate: return charging_changed_.raise();
    case PowerEventChargeAmountUpdate: return charge_changed_.raise();
    case PowerEventUsbConnectionStateUpdate: return usb_changed_.raise();
    default: return;
    }
}

void StatusBar::show_charging() {
    const bool is_charging = power_info().is_charging;
    const GuiLock lock{gui_};
    battery_status_indicator_set_charging_state(icons_.battery, is_charging);
}

void StatusBar::show_charge() {
    const PowerInfo info = power_info();
    const GuiLock lock{gui_};
    battery_status_indicator_set_charge_amount(icons_.battery,
                                               info.is_full_charged ? kFullCharge : info.charge);
}

void StatusBar::show_usb() {
    const bool is_connected = power_is_usb_connected(power_);
    const GuiLock lock{gui_};
    usb_status_indicator_set_connection_state(icons_.usb, is_connected);
}

void StatusBar::show_volume() {
    const float volume = audio_get_volume(audio_);
    const GuiLock lock{gui_};
    audio_status_indicator_set_volume(icons_.audio, volume);
}

int32_t status_bar_srv(void*) {
    auto* status_bar = new StatusBar;
    daxo_record_create(RECORD_STATUS_BAR, status_bar);
    status_bar->run();
    return 0;
}
