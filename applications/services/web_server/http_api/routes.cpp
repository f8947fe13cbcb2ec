#include "applications/services/web_server/http_api/modules.h"

namespace {

constexpr HttpHandler handlers_api_root[] = {
    {"version", HttpMethodGet, http_api_version_callback},
    {"transport", HttpMethodGet, http_api_transport_callback},
    {"assets", HttpMethodAny, http_api_assets_callback, http_api_assets_hdr_callback,
     http_api_assets_start},
    {"storage", HttpMethodAny, http_api_storage_callback, http_api_storage_hdr_callback},
    {"display", HttpMethodAny, http_api_display_callback},
    {"audio", HttpMethodAny, http_api_audio_callback},
    {"input", HttpMethodPost, http_api_input_callback},
    {"status/ws", HttpMethodWebSocket, http_api_status_ws_callback, nullptr,
     http_api_status_ws_start},
    {"status", HttpMethodAny, http_api_status_callback, nullptr, http_api_status_start},
    {"wifi", HttpMethodAny, http_api_wifi_callback},
    {"screen", HttpMethodGet, http_api_streaming_single_frame_callback},
    {"ble", HttpMethodAny, http_api_ble_callback},
    {"time", HttpMethodAny, http_api_time_callback},
    {"name", HttpMethodGet | HttpMethodPost, http_api_name_callback},
    {"log_dump", HttpMethodPost, http_api_log_dump_callback},
    {"account", HttpMethodAny, http_api_account_callback},
    {"vesk", HttpMethodAny, http_api_vesk_callback},
    {"smart_home", HttpMethodAny, http_api_smart_home_callback},
    {"update", HttpMethodAny, http_api_update_callback, http_api_update_hdr_callback},
};

}  // namespace

std::span<const HttpHandler> http_api_routes() {
    return handlers_api_root;
}
