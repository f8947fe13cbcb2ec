#include <algorithm>
#include <bit>

#include "applications/services/intercom/intercom.h"
#include "applications/services/power/power.h"
#include "applications/services/sl_info/sl_info.h"
#include "applications/services/web_server/http_api/modules.h"
#include "applications/services/web_server/http_api/uptime.h"
#include "applications/services/web_server/web_server.h"
#include "applications/system/updater/updater.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/hex.h"
#include "lib/version/version.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"
#include "targets/k21/daxo_hal/daxo_hal_version.h"

namespace {

time_t boot_timestamp;

void add_text(cJSON* object, const char* key, const char* text) {
    cJSON_AddStringToObject(object, key, text);
}

void add_integer(cJSON* object, const char* key, int64_t value) {
    cJSON_AddRawToObject(object, key, std::to_string(value).c_str());
}

/// Adds nothing unless the co-processor has reported `item`.
void add_coprocessor_item(cJSON* object, const char* key, const char* item) {
    const char* value;
    if (sl_info_get_value(daxo::Record<SlInfo>{RECORD_SL_INFO}, item, &value) == SlInfoStatusOk) {
        add_text(object, key, value);
    }
}

const char* firmware_security() {
    constexpr const char* kBySignedImages[] = {"insecure", "other", "secure"};
    uint32_t flags;
    if (!updater_get_active_security_flags(&flags)) return "unknown";
    flags &= kUpdaterSecurityNwpSigned | kUpdaterSecurityM4Signed;
    return kBySignedImages[std::popcount(flags)];
}

void status_get_device(cJSON* object) {
    constexpr DaxoHalFlashOtpBlock kBlocks[] = {DaxoHalOtpBlockOtp1, DaxoHalOtpBlockOtp2,
                                                DaxoHalOtpBlockOtp3, DaxoHalOtpBlockOtp4};
    daxo::String text;
    hex_bytes_to_string(daxo_hal_version_uid(), daxo_hal_version_uid_size(), text);
    add_text(object, "serial_number", text.c_str());

    const uint8_t* mac = daxo_hal_version_get_usb_mac();
    daxo_string_printf(text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3],
                       mac[4], mac[5]);
    add_text(object, "usb_mac", text.c_str());
    add_coprocessor_item(object, "wifi_mac", "sl_wifi_mac");
    add_coprocessor_item(object, "ble_mac", "sl_ble_mac");

    const bool is_otp_valid = std::ranges::all_of(kBlocks, daxo_hal_version_is_otp_valid);
    cJSON_AddBoolToObject(object, "otp_valid", is_otp_valid);
    if (is_otp_valid) {
        add_text(object, "otp_model", daxo_hal_version_get_name_ptr());
        add_integer(object, "otp_timestamp", daxo_hal_version_get_hw_timestamp());
    }
    add_text(object, "firmware_security", firmware_security());
}

void status_get_firmware(cJSON* object) {
    const Version* version = version_get();
    std::string commit = version_get_githash(version);
    if (version_get_dirty_flag(version)) commit += "-dirty";

    add_text(object, "version", version_get_version(version));
    add_integer(object, "target", version_get_target(version));
    add_text(object, "branch", version_get_gitbranch(version));
    add_text(object, "build_date", version_get_builddate(version));
    add_text(object, "commit_hash", commit.c_str());
    add_text(object, "intercom_version", intercom_get_version_string());
    add_coprocessor_item(object, "nwp_version", "sl_nwp_firmware");
    add_text(object, "matter_version", "1.0");
}

void status_get_system(cJSON* object) {
    daxo::String text;
    web_server_get_api_version_string(text);
    add_text(object, "api_semver", text.c_str());

    http_api_format_uptime(daxo_get_uptime_ms(), text);
    add_text(object, "uptime", text.c_str());
    add_integer(object, "boot_time", boot_timestamp);
    cJSON_AddBoolToObject(object, "auto_update_enabled",
                          updater_is_autoupdate_enabled(daxo::Record<Updater>{RECORD_UPDATER}));
}

void status_get_power(cJSON* object) {
    PowerInfo info;
    power_get_info(daxo::Record<Power>{RECORD_POWER}, &info);

    const char* on_charger = info.is_full_charged ? "charged" : "charging";
    add_text(object, "state", info.is_charging ? on_charger : "discharging");
    add_integer(object, "battery_charge", info.charge);
    add_integer(object, "battery_voltage", static_cast<uint32_t>(info.voltage_battery));
    add_integer(object, "usb_voltage", static_cast<uint32_t>(info.voltage_usb));
    add_integer(object, "battery_current", info.current_battery);
}

struct Section {
    const char* name;
    void (*fill)(cJSON* object);
};

constexpr Section status_handlers[] = {
    {"device", status_get_device},
    {"firmware", status_get_firmware},
    {"system", status_get_system},
    {"power", status_get_power},
};

}  // namespace

void http_api_format_uptime(uint64_t uptime_ms, DaxoString* out) {
    using Count = unsigned long long;
    const Count seconds = uptime_ms / 1000;
    daxo_string_printf(out, "%02llud %02lluh %02llum %02llus", seconds / 86400, seconds / 3600 % 24,
                       seconds / 60 % 60, seconds % 60);
}

void http_api_status_start() {
    boot_timestamp = daxo_hal_rtc_get_timestamp();
}

bool http_api_status_callback(HttpRequest& request) {
    const Section* chosen = std::ranges::find(status_handlers, request.path, &Section::name);
    if (chosen == std::end(status_handlers) && !request.path.empty()) return false;
    if (request.method != HttpMethodGet) {
        http_reply_other_method(request, HttpMethodGet);
        return true;
    }

    const JsonDocument report{cJSON_CreateObject()};
    if (request.path.empty()) {
        for (const auto& [name, fill] : status_handlers)
            fill(cJSON_AddObjectToObject(report, name));
    } else {
        chosen->fill(report);
    }

    if (const JsonText text{cJSON_PrintUnformatted(report)}; text) {
        http_reply_jsonf(request.conn, "%s\n", text.get());
    } else {
        http_reply_error(request.conn, 503, "Failed to get status");
    }
    return true;
}
