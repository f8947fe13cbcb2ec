#include "applications/services/state_publisher/updates.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "applications/services/wifi/wifi_format.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/tzutil.h"

namespace {

template <size_t N>
std::string_view text_of(const char (&field)[N]) {
    return {field, strnlen(field, N)};
}

/// A float reading in whole units; what lies below 0 is 0.
uint32_t whole(float value) {
    return value > 0 ? static_cast<uint32_t>(value) : 0;
}

constexpr KVZ_Update_UpdateStatus kUpdateStatuses[] = {
    KVZ_Update_UpdateStatus_OK,
    KVZ_Update_UpdateStatus_BATTERY_LOW,
    KVZ_Update_UpdateStatus_VESK,
    KVZ_Update_UpdateStatus_DOWNLOAD_FAILURE,
    KVZ_Update_UpdateStatus_DOWNLOAD_ABORT,
    KVZ_Update_UpdateStatus_SHA_MISMATCH,
    KVZ_Update_UpdateStatus_UNPACK_CREATE_STAGING_DIRECTORY_FAILURE,
    KVZ_Update_UpdateStatus_UNPACK_ARCHIVE_OPEN_FAILURE,
    KVZ_Update_UpdateStatus_UNPACK_ARCHIVE_UNPACK_FAILURE,
    KVZ_Update_UpdateStatus_INSTALLATION_PREPARE_MANIFEST_NOT_FOUND,
    KVZ_Update_UpdateStatus_INSTALLATION_PREPARE_MANIFEST_INVALID,
    // The schema has no security mismatch; a client sees it as an unknown failure.
    KVZ_Update_UpdateStatus_UNKNOWN_FAILURE,
    KVZ_Update_UpdateStatus_INSTALLATION_PREPARE_SESSION_CONFIG_SETUP_FAILURE,
    KVZ_Update_UpdateStatus_INSTALLATION_PREPARE_POINTER_SETUP_FAILURE,
    KVZ_Update_UpdateStatus_UNKNOWN_FAILURE,
};
static_assert(std::size(kUpdateStatuses) == UpdaterStatusUnknownFailure + 1);

constexpr KVZ_State_WifiSecurity kWifiSecurities[] = {
    KVZ_State_WifiSecurity_OPEN,      KVZ_State_WifiSecurity_WPA,      KVZ_State_WifiSecurity_WPA2,
    KVZ_State_WifiSecurity_WEP,       KVZ_State_WifiSecurity_WPA_WPA2, KVZ_State_WifiSecurity_WPA3,
    KVZ_State_WifiSecurity_WPA2_WPA3, KVZ_State_WifiSecurity_UNKNOWN,
};
static_assert(std::size(kWifiSecurities) == WifiSecurityModeMax);

constexpr KVZ_State_WifiConnectionStatus kWifiStatuses[] = {
    KVZ_State_WifiConnectionStatus_CONNECTED,
    KVZ_State_WifiConnectionStatus_CONNECTING,
    KVZ_State_WifiConnectionStatus_DISCONNECTING,
    KVZ_State_WifiConnectionStatus_RECONNECTING,
};

constexpr KVZ_Update_CheckError kCheckErrors[] = {
    KVZ_Update_CheckError_NOT_AVAILABLE,
    KVZ_Update_CheckError_FAILURE,
    KVZ_Update_CheckError_IDLE,
};

constexpr KVZ_Frame_PixelFormat kPixelFormats[] = {
    KVZ_Frame_PixelFormat_RGB888,
    KVZ_Frame_PixelFormat_L8,
    KVZ_Frame_PixelFormat_L4,
};

constexpr KVZ_Input_Button kButtons[] = {
    KVZ_Input_Button_OK,
    KVZ_Input_Button_BACK,
    KVZ_Input_Button_START,
};

void set_json(KVZ_Util_Json& json, char* text) {
    daxo_check(text);
    json.compression = KVZ_Util_Compression_PLAIN;
    state_update_set_bytes(&json.data, {reinterpret_cast<const uint8_t*>(text), strlen(text)});
    free(text);
}

}  // namespace

KVZ_State_StateUpdate* update_device_name(std::string_view name) {
    auto* update = state_update_alloc(KVZ_State_StateUpdate_device_name_tag);
    state_update_set_text(update->state.device_name.name, name);
    return update;
}

KVZ_State_StateUpdate* update_power(const PowerInfo& info) {
    auto* update = state_update_alloc(KVZ_State_StateUpdate_power_tag);
    KVZ_State_Power& power = update->state.power;
    power.which_state = KVZ_State_Power_known_tag;
    KVZ_State_PowerState& known = power.state.known;
    known.battery_status = !info.is_charging      ? KVZ_State_BatteryStatus_DISCHARGING
                           : info.is_full_charged ? KVZ_State_BatteryStatus_CHARGED
                                                  : KVZ_State_BatteryStatus_CHARGING;
    known.battery_charge_percent = info.charge;
    known.battery_voltage_mv = whole(info.voltage_battery);
    known.battery_current_ma = info.current_battery;
    known.usb_voltage_mv = whole(info.voltage_usb);
    return update;
}

KVZ_State_StateUpdate* update_brightness(const BrightnessControlState& state) {
    auto* update = state_update_alloc(KVZ_State_StateUpdate_brightness_tag);
    KVZ_State_Brightness& brightness = update->state.brightness;
    daxo_check(state.mode == BrightnessControlBrightnessModeAuto ||
               state.mode == BrightnessControlBrightnessModeManual);
    if (state.mode == BrightnessControlBrightnessModeAuto) {
        brightness.which_setting = KVZ_State_Brightness_automatic_tag;
    } else {
        brightness.which_setting = KVZ_State_Brightness_manual_tag;
        brightness.setting.manual.brightness = state.brightness_setting;
    }
    brightness.actual_brightness = state.effective_brightness;
    return update;
}

KVZ_State_StateUpdate* update_audio_volume(float volume) {
    auto* update = state_update_alloc(KVZ_State_StateUpdate_audio_volume_tag);
    update->state.audio_volume.volume = static_cast<uint32_t>(std::lround(volume * 100.0f));
    return update;
}

KVZ_State_StateUpdate* update_wifi(const WifiInfo& info) {
    auto* update = state_update_alloc(KVZ_State_StateUpdate_wifi_tag);
    KVZ_State_Wifi& wifi = update->state.wifi;
    if (info.state == WifiStateUnknown) {
        wifi.which_wifi_state = KVZ_State_Wifi_unknown_tag;
        return update;
    }
    if (info.state == WifiStateDisconnected) {
        wifi.which_wifi_state = KVZ_State_Wifi_inactive_tag;
        return update;
    }
    daxo_check(info.state >= WifiStateConnected && info.state <= WifiStateReconnecting);
    daxo_check(info.security_mode < WifiSecurityModeMax);
    wifi.which_wifi_state = KVZ_State_Wifi_active_tag;
    KVZ_State_WifiStateActive& active = wifi.wifi_state.active;
    active.status = kWifiStatuses[info.state - WifiStateConnected];
    state_update_set_text(active.ssid, text_of(info.ssid));
    wifi_format_bssid(info.bssid, active.bssid, sizeof active.bssid);
    active.channel = info.channel;
    active.rssi = info.rssi;
    active.security = kWifiSecurities[info.security_mode];

    const WifiIpConfig& config = info.ip_config;
    if (config.type == WifiIpTypeV4) {
        KVZ_State_IpAddress& address = wifi.ip_addresses[wifi.ip_addresses_count++];
        address.protocol = KVZ_State_IpProtocol_IPV4;
        address.method = config.mgmt == WifiIpManagementDynamic
                             ? KVZ_State_IpConfigurationMethod_DHCP
                             : KVZ_State_IpConfigurationMethod_STATIC;
        wifi_format_ipv4(&config.ip4.address, address.address, sizeof address.address);
        wifi_format_ipv4(&config.ip4.gateway, address.gateway, sizeof address.gateway);
        wifi_format_ipv4(&config.ip4.mask, address.netmask, sizeof address.netmask);
    }
    return update;
}

KVZ_State_StateUpdate* update_update_state(const UpdaterUpdateState& state) {
    daxo_check(state.event <= UpdaterUpdateEventNone && state.action <= UpdaterUpdateActionNone &&
               state.status <= UpdaterStatusUnknownFailure);
    auto* update = state_update_alloc(KVZ_State_StateUpdate_update_state_tag);
    KVZ_Update_UpdateState& progress = update->state.update_state;
    progress.event = static_cast<KVZ_Update_UpdateEvent>(state.event);
    progress.action = static_cast<KVZ_Update_UpdateAction>(state.action);
    progress.status = kUpdateStatuses[state.status];
    return update;
}

KVZ_State_StateUpdate* update_update_check(const UpdaterCheckState& state,
                                           std::string_view version) {
    daxo_check(state.result <= UpdaterCheckResultNone && state.event <= UpdaterCheckEventNone);
    auto* update = state_update_alloc(KVZ_State_StateUpdate_update_check_tag);
    KVZ_Update_CheckState& check = update->state.update_check;
    if (state.result == UpdaterCheckResultAvailable) {
        check.which_status = KVZ_Update_CheckState_available_tag;
        state_update_set_text(check.status.available.version, version);
    } else {
        check.which_status = KVZ_Update_CheckState_unavailable_tag;
        check.status.unavailable.reason =
            kCheckErrors[state.result - UpdaterCheckResultNotAvailable];
    }
    check.event = static_cast<KVZ_Update_CheckEvent>(state.event);
    return update;
}

KVZ_State_StateUpdate* update_timezone(const TimeZone& zone, time_t now_ms) {
    auto* update = state_update_alloc(KVZ_State_StateUpdate_timezone_tag);
    KVZ_State_Timezone& timezone = update->state.timezone;
    if (zone.name) state_update_set_text(timezone.name, zone.name);
    timezone.offset = utz_offset_to_minutes(zone.offset);

    const DateTime now = datetime_timestamp_to_datetime(now_ms / 1000);
    TzutilTzInfo info;
    if (zone.name && tzutil_get_info_by_name(zone.name, &now, &info)) {
        tzutil_get_abbr(&info, timezone.abbr, sizeof timezone.abbr);
    }
    return update;
}

KVZ_State_StateUpdate* update_matter(const MatterCommissionedFabrics& fabrics) {
    daxo_check(fabrics.last_status <= MatterCommissioningStatusFailed);
    auto* update = state_update_alloc(KVZ_State_StateUpdate_matter_tag);
    KVZ_State_Matter& matter = update->state.matter;
    matter.fabric_count = fabrics.count;
    if (fabrics.last_status_at != 0) {
        matter.has_state = true;
        matter.state.status = static_cast<KVZ_State_MatterCommissioningStatus>(fabrics.last_status);
        matter.state.timestamp = static_cast<uint64_t>(fabrics.last_status_at);
    }
    return update;
}

KVZ_State_StateUpdate* update_frame(GuiDisplayId display, const ScreenStreamerFrame& frame) {
    daxo_check(frame.pixel_format < std::size(kPixelFormats) && display < GuiDisplayIdMax);
    auto* update = state_update_alloc(KVZ_State_StateUpdate_frame_tag);
    KVZ_Frame_Frame& out = update->state.frame;
    out.screen = display == GuiDisplayIdFront ? KVZ_Frame_Screen_FRONT : KVZ_Frame_Screen_BACK;
    out.width = frame.width;
    out.height = frame.height;
    out.encoding = frame.compression == ScreenStreamerCompressionRLE ? KVZ_Frame_Encoding_RUN_LENGTH
                                                                     : KVZ_Frame_Encoding_PLAIN;
    out.pixel_format = kPixelFormats[frame.pixel_format];
    state_update_set_bytes(&out.data, {frame.data, frame.data_size});
    return update;
}

KVZ_State_StateUpdate* update_input(const InputEvent& event) {
    daxo_check(event.key < InputKeyMAX && event.type < InputTypeMAX);
    const bool is_button = event.key >= InputKeyOk && event.key <= InputKeyStart;
    const bool is_switch = event.key >= InputKeyVesk && event.key <= InputKeySettings;
    const bool is_encoder = event.key == InputKeyUp || event.key == InputKeyDown;
    const bool streamed = event.type == InputTypePress     ? is_button || is_switch || is_encoder
                          : event.type == InputTypeRelease ? is_button
                                                           : false;
    // Right and Left, which only the shell can inject, are not keys of this device.
    if (!streamed) return nullptr;

    auto* update = state_update_alloc(KVZ_State_StateUpdate_input_tag);
    KVZ_Input_InputEvent& input = update->state.input;
    if (is_encoder) {
        input.which_event = KVZ_Input_InputEvent_encoder_event_tag;
        input.event.encoder_event.delta = event.key == InputKeyUp ? 1 : -1;
    } else if (is_button) {
        input.which_event = KVZ_Input_InputEvent_button_event_tag;
        input.event.button_event.button = kButtons[event.key - InputKeyOk];
        input.event.button_event.action = event.type == InputTypePress
                                              ? KVZ_Input_ButtonAction_PRESS
                                              : KVZ_Input_ButtonAction_RELEASE;
    } else {
        input.which_event = KVZ_Input_InputEvent_switch_event_tag;
        input.event.switch_event.position =
            static_cast<KVZ_Input_SwitchPosition>(event.key - InputKeyVesk);
    }
    return update;
}

KVZ_State_StateUpdate* update_vesk_timer(const VeskTimerSnapshot& snapshot) {
    auto* update = state_update_alloc(KVZ_State_StateUpdate_timer_tag);
    update->state.timer.has_json = true;
    set_json(update->state.timer.json, vesk_timer_snapshot_serialize(&snapshot));
    return update;
}

KVZ_State_StateUpdate* update_vesk_timer_profiles(
    std::span<const VeskTimerProfile, VeskTimerProfileIdMax> profiles) {
    auto* update = state_update_alloc(KVZ_State_StateUpdate_timer_profiles_tag);
    const std::span<KVZ_Timer_Profile> out =
        state_update_set_profiles(&update->state.timer_profiles.profiles, profiles.size());
    for (uint8_t id = 0; id < profiles.size(); ++id) {
        state_update_set_text(out[id].name,
                              vesk_timer_get_profile_name(static_cast<VeskTimerProfileId>(id)));
        out[id].has_json = true;
        set_json(out[id].json, vesk_timer_profile_serialize(&profiles[id]));
    }
    return update;
}

KVZ_State_StateUpdate* update_ble(const BleState& state) {
    daxo_check(state.status <= BleServiceStatusError);
    auto* update = state_update_alloc(KVZ_State_StateUpdate_ble_tag);
    KVZ_State_Ble_Ble& ble = update->state.ble;
    ble.status = static_cast<KVZ_State_Ble_ServiceStatus>(state.status);
    if (state.status == BleServiceStatusConnected) {
        ble.has_remote_address = true;
        state_update_set_text(ble.remote_address, text_of(state.remote_device_address));
    }
    return update;
}

KVZ_State_StateUpdate* update_autoupdate(const UpdaterSettings& settings) {
    auto* update = state_update_alloc(KVZ_State_StateUpdate_auto_update_state_tag);
    KVZ_Update_AutoUpdateState& auto_update = update->state.auto_update_state;
    auto_update.enabled = settings.autoupdate_enabled;
    auto_update.has_interval = true;
    auto_update.interval.start = static_cast<uint32_t>(settings.autoupdate_interval_start);
    auto_update.interval.end = static_cast<uint32_t>(settings.autoupdate_interval_end);
    return update;
}
