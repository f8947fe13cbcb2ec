#include "applications/services/wifi/service.h"

#include <algorithm>
#include <cstring>

#include "applications/services/wifi/wifi_format.h"

namespace {

constexpr char kTag[] = "WifiSrv";
constexpr daxo::Milliseconds kTurnTimeout = 5s;
constexpr daxo::Milliseconds kSendTimeout = 5s;

/// How long the co-processor may take to answer each request that is sent. One whose radio has
/// stopped while the link lives answers nothing, and its callers, a settings app among them,
/// would wait for ever. A scan and a join take the radio's own time on the air.
/// By request type: Init, Scan, Connect, Disconnect.
constexpr daxo::Milliseconds kAnswerLimits[] = {5s, 15s, 30s, 5s};
static_assert(WifiRequestTypeDisconnect + 1 == std::size(kAnswerLimits));

struct Dotted {
    explicit Dotted(const WifiIpv4& address) { wifi_format_ipv4(&address, text, sizeof text); }
    char text[sizeof "255.255.255.255"];
};

void log_failure(WifiRequestType type, WifiStatus status) {
    DAXO_LOG_E(kTag, "Request type: %d failed with status: %d", type, status);
}

}  // namespace

WifiStatus Wifi::call(WifiMessage message) {
    if (!turn_.acquire(kTurnTimeout)) {
        DAXO_LOG_E(kTag, "Request timed out");
        return WifiStatusTimeout;
    }
    daxo::Reply<WifiStatus> reply;
    message.reply = &reply;
    messages_.post(message);
    return reply.wait();
}

void Wifi::on_record(const void* data, size_t size) {
    if (size != sizeof(WifiResponse)) return DAXO_LOG_E(kTag, "Invalid response size: %zu", size);
    auto response = std::make_unique<WifiResponse>();
    memcpy(response.get(), data, size);
    if (!responses_.post(std::move(response))) DAXO_LOG_E(kTag, "BUG: response queue overrun");
}

void Wifi::on_power(const PowerEvent& event) {
    if (event.type == PowerEventShutdown) wifi_disconnect(this);
}

void Wifi::schedule(const WifiMessage& message) {
    if (!turn_.acquire(0ms)) return DAXO_LOG_W(kTag, "Failed to send nonblocking request");
    messages_.post(message);
}

void Wifi::on_message(const WifiMessage& message) {
    if (current_) {
        held_back_ = message;
    } else {
        begin(message);
    }
}

void Wifi::on_link_status(IntercomStatus status) {
    if (status == IntercomStatusUnknown) return;
    if (current_) {
        responses_.clear();
        finish(WifiStatusError);
    }
    begin({.type = status == IntercomStatusOk ? WifiRequestTypeInit : WifiRequestTypeDeinit});
}

void Wifi::begin(const WifiMessage& message) {
    current_ = message;
    process();
}

void Wifi::process() {
    const WifiRequestType type = current_->type;
    if (const WifiStatus refusal = wifi_state_check_request_type(state_.state(), type)) {
        log_failure(type, refusal);
        return finish(refusal);
    }
    switch (type) {
    case WifiRequestTypeInit:
        DAXO_LOG_I(kTag, "Initializing");
        control_ = intercom_channel_open(intercom_, IntercomChannelIdWifiControl,
                                         daxo::thunk<&Wifi::on_record>, this);
        return send();
    case WifiRequestTypeScan:
    case WifiRequestTypeBackendInfo: return send();
    case WifiRequestTypeConnect:
        state_.move_to_connecting(current_->network);
        DAXO_LOG_I(kTag, "Connecting to \"%s\"", current_->network.credentials.ssid);
        return send();
    case WifiRequestTypeDisconnect:
        DAXO_LOG_I(kTag, "Disconnecting");
        state_.move_to(WifiStateDisconnecting);
        return send();
    case WifiRequestTypeForget:
        DAXO_LOG_I(kTag, "Forgetting saved network");
        return wifi_settings_reset(nullptr) ? finish(WifiStatusOk) : fail(WifiStatusError);
    case WifiRequestTypeDeinit:
        DAXO_LOG_W(kTag, "Deinitializing due to error");
        leave(WifiStateUnknown);
        return finish(WifiStatusOk);
    }
}

void Wifi::send() {
    WifiRequest request{current_->type};
    if (request.type == WifiRequestTypeConnect) request.credentials = current_->network.credentials;
    const size_t sent = intercom_tx(control_, &request, sizeof request, kSendTimeout.count());
    if (sent < sizeof request) return fail(WifiStatusTimeout);
    overdue_.start(kAnswerLimits[request.type]);
}

void Wifi::on_overdue() {
    if (!current_) return;
    DAXO_LOG_E(kTag, "No answer to request type: %d", current_->type);
    // A join that never answered is not on the network either.
    if (current_->type == WifiRequestTypeConnect) state_.move_to(WifiStateDisconnected);
    fail(WifiStatusTimeout);
}

void Wifi::fail(WifiStatus status) {
    log_failure(current_->type, status);
    // Whatever the co-processor thinks, the device is off the network.
    if (current_->type == WifiRequestTypeDisconnect) leave(WifiStateDisconnected);
    finish(status);
}

void Wifi::finish(WifiStatus status) {
    overdue_.stop();
    // The turn first, so that a caller that goes straight on to its next call finds it free.
    if (!current_->is_priority()) turn_.release();
    if (current_->reply) current_->reply->send(current_->result.value_or(status));
    current_.reset();
    if (held_back_) messages_.post(*held_back_);
    held_back_.reset();
}

void Wifi::on_response(const Response& response) {
    const WifiRequestType type = response->type;
    if (type == WifiRequestTypeBackendInfo) return on_report(response->report);
    if (!current_ || current_->type != type) {
        return DAXO_LOG_E(kTag, "Unexpected response type: %d", type);
    }

    if (response->status != WifiStatusOk) {
        if (type == WifiRequestTypeConnect) state_.move_to(WifiStateDisconnected);
        return fail(response->status < WifiStatusMax ? response->status : WifiStatusError);
    }
    switch (type) {
    case WifiRequestTypeInit:
        net_.init(intercom_, response->mac);
        state_.move_to(WifiStateDisconnected);
        finish(WifiStatusOk);
        return join_saved_network();
    case WifiRequestTypeScan: return on_scanned(response->scan);
    case WifiRequestTypeConnect: return on_joined();
    case WifiRequestTypeDisconnect: leave(WifiStateDisconnected); return finish(WifiStatusOk);
    default: daxo_crash("Invalid WifiRequestType value");
    }
}

void Wifi::on_scanned(const WifiScanResults& found) {
    const size_t count =
        std::min({size_t{found.count}, kWifiMaxScanResults, current_->results.size()});
    for (size_t i = 0; i < count; ++i) {
        WifiScanResult& result = current_->results[i] = found.entries[i];
        result.ssid[kWifiSsidSize - 1] = '\0';
        result.security_mode = std::min(result.security_mode, WifiSecurityModeUnsupported);
    }
    *current_->count = count;
    finish(WifiStatusOk);
}

void Wifi::on_joined() {
    if (!net_.up(current_->network.ip_config)) {
        current_->type = WifiRequestTypeDisconnect;
        current_->result = WifiStatusConfigurationFailed;
        return process();
    }
    state_.move_to_connected(net_.ip_config());
    wifi_settings_save(&current_->network);
    log_connection();
    finish(WifiStatusOk);
}

void Wifi::on_report(const WifiBackendInfo& report) {
    const WifiInfo info = state_.info();
    const bool is_reconnecting = info.state == WifiStateReconnecting;
    if (info.state == WifiStateConnected && report.state == WifiBackendStateReconnecting) {
        DAXO_LOG_W(kTag, "Disconnected from \"%s\", trying to reconnect", info.ssid);
        leave(WifiStateReconnecting);
    } else if (is_reconnecting && report.state == WifiBackendStateConnected) {
        DAXO_LOG_I(kTag, "Reconnected to \"%s\"", info.ssid);
        if (net_.up(info.ip_config)) {
            state_.move_to_connected(net_.ip_config());
            log_connection();
        } else {
            schedule({.type = WifiRequestTypeDisconnect});
        }
    } else if (is_reconnecting && report.state == WifiBackendStateDisconnected) {
        leave(WifiStateDisconnected);
    }
    state_.take_report(report);
}

void Wifi::join_saved_network() {
    WifiMessage message{.type = WifiRequestTypeConnect};
    wifi_settings_load(&message.network);
    if (!*message.network.credentials.ssid) return DAXO_LOG_I(kTag, "No SSID specified");
    schedule(message);
}

void Wifi::log_connection() const {
    const WifiInfo info = state_.info();
    const WifiIpv4Settings& ip = info.ip_config.ip4;
    DAXO_LOG_I(kTag,
               "Connection success\r\n\tSSID:\t\t%s\r\n\tIPv4 address:\t%s\r\n"
               "\tIPv4 gateway:\t%s\r\n\tIPv4 mask:\t%s\r\n\tDNS address:\t%s\r\n",
               info.ssid, Dotted(ip.address).text, Dotted(ip.gateway).text, Dotted(ip.mask).text,
               Dotted(ip.dns).text);
}

void Wifi::leave(WifiState next) {
    net_.down();
    state_.move_to(next);
}
