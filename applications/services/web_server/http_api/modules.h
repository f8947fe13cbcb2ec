/// The endpoint modules' entry points, for the table in routes.cpp. Each is named for its file.
#pragma once

#include "applications/services/web_server/http.h"

/// The rows below "/api/".
std::span<const HttpHandler> http_api_routes();

bool http_api_version_callback(HttpRequest& request);

bool http_api_transport_callback(HttpRequest& request);

void http_api_assets_start();
bool http_api_assets_callback(HttpRequest& request);
bool http_api_assets_hdr_callback(HttpRequest& request);

bool http_api_storage_callback(HttpRequest& request);
bool http_api_storage_hdr_callback(HttpRequest& request);

bool http_api_display_callback(HttpRequest& request);

bool http_api_audio_callback(HttpRequest& request);

bool http_api_input_callback(HttpRequest& request);

bool http_api_vesk_callback(HttpRequest& request);

void http_api_status_ws_start();
bool http_api_status_ws_callback(HttpRequest& request);

void http_api_status_start();
bool http_api_status_callback(HttpRequest& request);

bool http_api_wifi_callback(HttpRequest& request);

bool http_api_streaming_single_frame_callback(HttpRequest& request);

bool http_api_ble_callback(HttpRequest& request);

bool http_api_time_callback(HttpRequest& request);

bool http_api_name_callback(HttpRequest& request);

bool http_api_log_dump_callback(HttpRequest& request);

bool http_api_account_callback(HttpRequest& request);

bool http_api_smart_home_callback(HttpRequest& request);

bool http_api_update_callback(HttpRequest& request);
bool http_api_update_hdr_callback(HttpRequest& request);
