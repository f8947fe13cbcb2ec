#include <mongoose.h>

#include <algorithm>
#include <vector>

#include "applications/services/web_server/http_api/modules.h"
#include "applications/services/wifi/wifi_format.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "HttpWiFi";
constexpr uint8_t kMaxNetworks = 20;
constexpr size_t kAddressTextSize = 46;

struct ApiWifiResponseData {
    int code;
    const char* message;
};

// These go by the values of their enumerations.

constexpr ApiWifiResponseData wifi_response_data[] = {
    {200, "OK"},
    {503, "Generic error"},
    {400, "Command timed out"},
    {400, "Already connected"},
    {400, "Already disconnected"},
    {400, "Scan not possible when connected"},
    {400, "Access point not found"},
    {400, "Authentication failed"},
    {400, "DHCP error"},
};
constexpr const char* security_modes[] = {"Open",     "WPA",  "WPA2",      "WEP",
                                          "WPA/WPA2", "WPA3", "WPA2/WPA3", "Unsupported"};
constexpr const char* wifi_state[] = {"unknown",    "disconnected",  "connected",
                                      "connecting", "disconnecting", "reconnecting"};
constexpr const char* wifi_ip_method[] = {"static", "dhcp"};
constexpr const char* wifi_ip_type[] = {"ipv4", "ipv6"};

const char* security_name(WifiSecurityMode mode) {
    return mode < std::size(security_modes) ? security_modes[mode] : "Unknown";
}

void reply_status(mg_connection* conn, WifiStatus status) {
    if (status == WifiStatusOk) return http_reply_ok(conn);
    if (status >= std::size(wifi_response_data)) {
        DAXO_LOG_W(kTag, "Unknown wifi status: %d, return generic error", status);
        status = WifiStatusError;
    }
    http_reply_error(conn, wifi_response_data[status].code, wifi_response_data[status].message);
}

/// Reads the body of "connect". After the first problem, `error` tells of it.
class ConnectParser {
public:
    bool parse(const cJSON* body) {
        return parse_credentials(body) &&
               parse_ip_config(cJSON_GetObjectItemCaseSensitive(body, "ip_config"));
    }

    WifiCredentials credentials{};
    WifiIpConfig ip_config{};
    std::string error;

private:
    bool parse_credentials(const cJSON* body) {
        const auto ssid = text(body, "ssid");
        if (!ssid) return false;
        if (ssid->empty()) return refuse("ssid must not be empty");
        ssid->copy(credentials.ssid, sizeof credentials.ssid - 1);

        const auto password = text(body, "password");
        if (!password) return false;
        password->copy(credentials.passphrase, sizeof credentials.passphrase - 1);

        return choice(body, "security", std::span{security_modes, WifiSecurityModeUnsupported},
                      " is not valid security mode", credentials.security_mode);
    }

    bool parse_ip_config(const cJSON* object) {
        if (!cJSON_IsObject(object)) return refuse("ip_config is missing");
        if (!choice(object, "ip_method", wifi_ip_method, " is not valid ip_method",
                    ip_config.mgmt)) {
            return false;
        }
        WifiIpv4Settings& ip4 = ip_config.ip4;
        return ip_config.mgmt == WifiIpManagementDynamic ||
               (address(object, "address", ip4.address) && address(object, "mask", ip4.mask) &&
                address(object, "gateway", ip4.gateway));
    }

    std::optional<std::string_view> text(const cJSON* object, const char* key) {
        const char* value = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(object, key));
        if (value) return value;
        refuse("Key ", key, " is missing");
        return {};
    }

    /// A value of another type is refused as a text would be that names nothing: by its JSON.
    std::optional<std::string> named(const cJSON* object, const char* key) {
        const cJSON* value = cJSON_GetObjectItemCaseSensitive(object, key);
        if (cJSON_IsString(value)) return value->valuestring;
        if (value) return JsonText{cJSON_PrintUnformatted(value)}.get();
        refuse("Key ", key, " is missing");
        return {};
    }

    template <typename Enum>
    bool choice(const cJSON* object, const char* key, std::span<const char* const> names,
                const char* complaint, Enum& value) {
        const auto name = named(object, key);
        if (!name) return false;
        const auto found = std::find(names.begin(), names.end(), *name);
        if (found == names.end()) return refuse(*name, complaint);
        value = static_cast<Enum>(found - names.begin());
        return true;
    }

    bool address(const cJSON* object, const char* key, WifiIpv4& value) {
        const auto given = named(object, key);
        if (!given) return false;
        mg_addr parsed{};
        const bool is_text = cJSON_IsString(cJSON_GetObjectItemCaseSensitive(object, key));
        if (!is_text || !mg_aton(mg_str_n(given->data(), given->size()), &parsed)) {
            return refuse("Unable to parse ", *given, " as a valid ip");
        }
        if (parsed.is_ip6) return refuse("Address ", *given, " is not IPv4");
        value.value = parsed.addr.ip4;
        return true;
    }

    bool refuse(auto... pieces) {
        (error.append(pieces), ...);
        return false;
    }
};

void get_networks(const HttpRequest& request, Wifi* wifi) {
    std::vector<WifiScanResult> results(kMaxNetworks);
    uint8_t count = 0;
    const WifiStatus status = wifi_scan(wifi, results.data(), &count, kMaxNetworks);
    if (status != WifiStatusOk) return reply_status(request.conn, status);

    const JsonDocument reply{cJSON_CreateObject()};
    cJSON_AddNumberToObject(reply, "count", count);
    cJSON* networks = cJSON_AddArrayToObject(reply, "networks");
    for (const WifiScanResult& result : std::span{results}.first(count)) {
        cJSON* network = cJSON_CreateObject();
        cJSON_AddItemToArray(networks, network);
        cJSON_AddStringToObject(network, "ssid", result.ssid);
        cJSON_AddStringToObject(network, "security", security_name(result.security_mode));
        cJSON_AddNumberToObject(network, "rssi", -result.rssi);
    }
    http_reply_json(request.conn, 200, JsonText{cJSON_Print(reply)}.get());
}

void join(const HttpRequest& request, Wifi* wifi) {
    ConnectParser parser;
    // The address settings are an object in the body's, which may hold a value of the wrong kind.
    constexpr size_t kJoinDepth = 3;
    if (!parser.parse(request.json(kJoinDepth)))
        return http_reply_error(request.conn, 400, parser.error);
    reply_status(request.conn, wifi_connect(wifi, &parser.credentials, &parser.ip_config));
}

void leave(const HttpRequest& request, Wifi* wifi) {
    const WifiStatus status = wifi_disconnect(wifi);
    reply_status(request.conn, status == WifiStatusOk ? wifi_forget(wifi) : status);
}

void describe_network(const WifiInfo& info, cJSON* object) {
    char text[kAddressTextSize];
    cJSON_AddStringToObject(object, "ssid", info.ssid);
    cJSON_AddStringToObject(object, "security", security_name(info.security_mode));
    wifi_format_bssid(info.bssid, text, sizeof text);
    cJSON_AddStringToObject(object, "bssid", text);
    cJSON_AddNumberToObject(object, "channel", info.channel);
    cJSON_AddNumberToObject(object, "rssi", info.rssi);

    const WifiIpConfig& config = info.ip_config;
    cJSON* ip = cJSON_AddObjectToObject(object, "ip_config");
    cJSON_AddStringToObject(ip, "ip_method", wifi_ip_method[config.mgmt]);
    cJSON_AddStringToObject(ip, "ip_type", wifi_ip_type[config.type]);
    if (config.type == WifiIpTypeV4) {
        wifi_format_ipv4(&config.ip4.address, text, sizeof text);
    } else {
        wifi_format_ipv6(&config.ip6.global, text, sizeof text);
    }
    cJSON_AddStringToObject(ip, "address", text);
}

void get_status(const HttpRequest& request, Wifi* wifi) {
    WifiInfo info;
    const WifiStatus status = wifi_get_info(wifi, &info);
    if (status != WifiStatusOk) return reply_status(request.conn, status);

    const JsonDocument reply{cJSON_CreateObject()};
    cJSON_AddStringToObject(reply, "state", wifi_state[info.state]);
    if (info.state == WifiStateConnected) describe_network(info, reply);
    http_reply_json(request.conn, 200, JsonText{cJSON_Print(reply)}.get());
}

template <void (*Serve)(const HttpRequest&, Wifi*)>
bool endpoint(HttpRequest& request) {
    if (!request.path.empty()) return false;
    if (daxo_record_exists(RECORD_WIFI)) {
        Serve(request, daxo::Record<Wifi>{RECORD_WIFI});
    } else {
        http_reply_error(request.conn, 503, "WiFi service not available");
    }
    return true;
}

constexpr HttpHandler handlers_wifi[] = {
    {"networks", HttpMethodGet, endpoint<get_networks>},
    {"connect", HttpMethodPost, endpoint<join>},
    {"disconnect", HttpMethodPost, endpoint<leave>},
    {"status", HttpMethodGet, endpoint<get_status>},
};

}  // namespace

bool http_api_wifi_callback(HttpRequest& request) {
    return http_handle_request(request, handlers_wifi);
}
