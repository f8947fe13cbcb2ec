/*
 * Writes one log line per request that the level lets through. The level first decides whether a
 * request is logged at all, then which fields join the line. The status comes from the caller, and
 * can be read out of the reply still queued on the connection. Client texts are clipped, and
 * secret values cut from the query, before they join the line.
 */
#include "applications/services/web_server/access_log.h"

#include <mongoose.h>

#include <charconv>

#include "applications/services/sysctl/sysctl.h"
#include "applications/services/time/time.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "HttpApi";

// What each level adds to the refused requests of level 0.
constexpr int kLevelAllRequests = 1;
constexpr int kLevelUserAgent = 2;
constexpr int kLevelTime = 3;

/// Of each text that the client chose. The serial port is slow, and everybody waits for it.
constexpr size_t kMaxFieldLength = 512;

std::string_view clipped(std::string_view text) {
    return text.substr(0, kMaxFieldLength);
}

std::string_view clipped(struct mg_str text) {
    return clipped(std::string_view{text.buf, text.len});
}

std::string peer_of(const mg_connection* conn) {
    if (conn->rem.is_ip6) return "-";
    char text[sizeof "255.255.255.255"];
    mg_snprintf(text, sizeof text, "%M", mg_print_ip, &conn->rem);
    return text;
}

std::string local_time() {
    const LocalTime now = time_get_local_time(daxo::Record<Time>{RECORD_TIME});
    char text[kDatetimeTimestampTextSize];
    datetime_format_timestamp(&now, text);
    return text;
}

std::string query_without_secrets(const mg_http_message& msg) {
    // A mistyped "/api/access/" carries the key all the same.
    const bool has_key = mg_match(msg.uri, mg_str("#access#"), nullptr);

    std::string text;
    // Each turn takes one variable and the "&" behind it, so the loop moves on even at an empty
    // variable, as in "a=1&&b=2".
    for (std::string_view rest = clipped(msg.query); !rest.empty();) {
        const std::string_view variable = rest.substr(0, rest.find('&'));
        const std::string_view name = variable.substr(0, variable.find('='));
        const auto is_named = [&](const char* other) {
            return mg_strcasecmp(mg_str_n(name.data(), name.size()), mg_str(other)) == 0;
        };
        const bool is_secret = is_named("x-api-token") || (has_key && is_named("key"));
        // The name and its "=" stay: with has_key, "key=abc&x=1" becomes "key=&x=1".
        text += is_secret ? variable.substr(0, name.size() + 1) : variable;

        rest.remove_prefix(variable.size());
        if (!rest.empty()) text += '&', rest.remove_prefix(1);
    }
    return text;
}

}  // namespace

int http_api_extract_status(mg_connection* conn) {
    // The NUL that sizeof counts takes the place of the space, which gives 9, the index of the "2"
    // in "HTTP/1.1 200".
    constexpr size_t kStatusAt = sizeof "HTTP/1.1";
    const std::string_view output{reinterpret_cast<char*>(conn->send.buf), conn->send.len};
    if (output.size() < kStatusAt + 3 || !output.starts_with("HTTP/1.")) return -1;

    // Stays -1 if no digit follows, as from_chars leaves it untouched on failure.
    int status = -1;
    std::from_chars(&output[kStatusAt], &output[kStatusAt] + 3, status);
    return status;
}

void http_api_log_access(const HttpRequest& request, int status) {
    const int level = sysctl_get_websrv_accesslog_level();
    // No reply yet, which is -1, also counts as below 400 and is skipped at level 0.
    if (level < kLevelAllRequests && status < 400) return;

    const mg_http_message& msg = *request.msg;
    std::string line = peer_of(request.conn) + " - - ";
    if (level >= kLevelTime) line += "[" + local_time() + "] ";

    line.append("\"").append(clipped(msg.method)).append(" ").append(clipped(msg.uri));
    if (msg.query.len) line += "?" + query_without_secrets(msg);
    line += "\" " + (status < 1 ? "-" : std::to_string(status));

    if (level >= kLevelUserAgent) {
        line.append(" \"").append(clipped(request.header("User-Agent").value_or("-"))).append("\"");
    }
    auto id = request.header("x-request-id");
    if (!id) id = request.header("x-trace-id");
    if (level >= kLevelAllRequests && id) {
        line.append(" \"request-id: ").append(clipped(*id)).append("\"");
    }
    // The line holds client text, so it is passed as an argument; a "%" in it must not act as a
    // format.
    DAXO_LOG_I(kTag, "%s", line.c_str());
}
