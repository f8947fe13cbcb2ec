#include "applications/services/web_server/http_api/access_endpoints.h"

#include <algorithm>

namespace {

/// By `ApiAccessMode`.
constexpr std::array<std::string_view, 3> kModeNames = {"disabled", "enabled", "key"};
constexpr size_t kMaxModeLength = 10;

void reply_forbidden(mg_connection* conn) {
    http_reply_error(conn, 403, "Forbidden");
}

void reply_not_found(mg_connection* conn) {
    http_reply_error(conn, 404, "Not Found");
}

void reply_document(mg_connection* conn, const cJSON* document) {
    const JsonText text{cJSON_Print(document)};
    http_reply_json(conn, 200, text.get());
}

void set_access(const HttpRequest& request, AccessSettings& settings) {
    const auto name =
        std::ranges::find(kModeNames, request.query("mode", kMaxModeLength).value_or(""));
    if (name == kModeNames.end()) return http_reply_bad_request(request.conn);
    const auto mode = static_cast<ApiAccessMode>(name - kModeNames.begin());

    const auto key = request.query("key", kAccessKeyMaxLength);
    if (key ? !validate_access_key(*key) : mode == ApiAccessKeyRequired) {
        return http_reply_bad_request(request.conn);
    }
    if (!settings.set(mode, key)) {
        return http_reply_error(request.conn, 508, "Failed to save settings");
    }
    http_reply_ok(request.conn);
}

JsonDocument entry_to_json(const ApiTokensEntry& entry) {
    JsonDocument json{cJSON_CreateObject()};
    cJSON_AddStringToObject(json, "short_id", entry.short_id);
    cJSON_AddStringToObject(json, "display_id", entry.display_id);
    cJSON_AddStringToObject(json, "name", entry.owner);
    cJSON_AddStringToObject(json, "created_at", std::to_string(entry.created_at).c_str());
    cJSON_AddStringToObject(json, "last_used_at", std::to_string(entry.last_used_at).c_str());
    if (entry.type == ApiApiTokensEntryTypeFull)
        cJSON_AddStringToObject(json, "token", entry.token);
    return json;
}

void list_tokens(mg_connection* conn, ApiTokens* tokens) {
    const JsonDocument json{cJSON_CreateObject()};
    const auto add = [](const ApiTokensEntry* entry, void* array) {
        cJSON_AddItemToArray(static_cast<cJSON*>(array), entry_to_json(*entry).release());
    };
    api_tokens_list(tokens, add, cJSON_AddArrayToObject(json, "tokens"));
    reply_document(conn, json);
}

void mint_token(const HttpRequest& request, AccessControl& access) {
    // The caller may also have lost its access since the head was let in.
    const HttpApiAccessStatusEx caller = access.decide(request);
    if (!caller.is_granted() || caller.status == HttpApiAccessStatusGrantedViaToken) {
        return reply_forbidden(request.conn);
    }

    const JsonDocument body = request.json(kHttpFlatBodyDepth);
    const char* name = cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(body, "name"));
    const auto reply = [](const ApiTokensEntry* entry, void* conn) {
        reply_document(static_cast<mg_connection*>(conn), entry_to_json(*entry));
    };
    if (!name || !api_tokens_mint(access.tokens(), name, reply, request.conn)) {
        http_reply_bad_request(request.conn);
    }
}

void revoke_tokens(const HttpRequest& request, std::string_view rest, AccessControl& access) {
    const HttpApiAccessStatusEx caller = access.decide(request);
    if (!caller.is_granted()) return reply_forbidden(request.conn);
    const bool has_only_a_token = caller.status == HttpApiAccessStatusGrantedViaToken;

    if (rest.empty() || rest == "/") {
        if (has_only_a_token) return reply_forbidden(request.conn);
        api_tokens_reset_all(access.tokens());
        return http_reply_ok(request.conn);
    }

    const std::string id{rest.substr(rest.rfind('/') + 1)};
    if (id.empty()) return reply_not_found(request.conn);
    if (has_only_a_token && id != caller.token.substr(0, kApiTokenShortIdLength)) {
        return reply_forbidden(request.conn);
    }
    if (!api_tokens_revoke(access.tokens(), id.c_str())) return reply_not_found(request.conn);
    http_reply_ok(request.conn);
}

}  // namespace

void http_api_serve_access(const HttpRequest& request, AccessSettings& settings) {
    if (request.method == HttpMethodGet) {
        http_reply_jsonf(request.conn, "{\"mode\":\"%s\",\"key_valid\":%s}\n",
                         kModeNames[settings.mode()].data(), settings.has_key() ? "true" : "false");
    } else if (request.method == HttpMethodPost) {
        set_access(request, settings);
    } else {
        http_reply_other_method(request, HttpMethodGet | HttpMethodPost);
    }
}

void http_api_serve_tokens(const HttpRequest& request, std::string_view rest,
                           AccessControl& access) {
    if (request.method == HttpMethodDelete) {
        revoke_tokens(request, rest, access);
    } else if (!(request.method & (HttpMethodGet | HttpMethodPost))) {
        http_reply_other_method(request, HttpMethodGet | HttpMethodPost | HttpMethodDelete);
    } else if (!rest.empty()) {
        reply_not_found(request.conn);
    } else if (request.method == HttpMethodGet) {
        list_tokens(request.conn, access.tokens());
    } else {
        mint_token(request, access);
    }
}
