#include <mongoose.h>

#include <charconv>
#include <utility>

#include "applications/services/brightness_control/brightness_control.h"
#include "applications/services/canvas/canvas.h"
#include "applications/services/status_lights/status_lights.h"
#include "applications/services/web_server/connection_context.h"
#include "applications/services/web_server/http_api/element_parser.h"
#include "applications/services/web_server/http_api/modules.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr size_t kDefaultPriority = 50;
constexpr size_t kMaxPriority = 100;
constexpr size_t kMaxQueryNameLength = 63;
constexpr size_t kMaxBrightnessLength = 4;

/// What an element takes while it is read, for each byte of it: at worst a bitmap's, with the text
/// once and four bytes a pixel twice. Those are separate blocks, so only one of them needs to fit
/// in one piece: the heap is seldom without a hole, and a 60 KB text must not ask for half of it.
constexpr size_t kHeapPerElementByte = 9;
constexpr size_t kLargestBlockPerElementByte = 4;

constexpr char kLimitExceeded[] = "Elements number limit exceeded";

struct Refusal {
    CanvasResult result;
    int status;
    const char* text;
};

constexpr Refusal kRefusals[] = {
    {CanvasResultBadParameters, 400, "Unspecified request error"},
    {CanvasResultLowPriority, 409, "Not drawn due to low priority"},
    {CanvasResultEmptyScreen, 400, "Nothing to display"},
    {CanvasResultTooManyElements, 400, kLimitExceeded},
    {CanvasResultNonexistentElementId, 400, "one of element_ids is non-existent"},
    {CanvasResultWrongAppId, 400, "this application_name is currently not displaying anything"},
};

void reply_result(mg_connection* conn, CanvasResult result) {
    if (result == CanvasResultOk) return http_reply_ok(conn);
    for (const Refusal& refusal : kRefusals) {
        if (refusal.result == result) return http_reply_error(conn, refusal.status, refusal.text);
    }
    daxo_crash("no error translation for canvas result");
}

/// Held by the connection and by the canvas, which draws whether or not the client stays.
class CanvasDrawCtx : public ConnectionContext {
public:
    explicit CanvasDrawCtx(std::optional<Color> led_color) : led_color_(led_color) {}

    /// On the canvas's thread.
    void on_done(CanvasResult result) {
        result_ = result;
        wake();
        release();
    }

private:
    void on_wakeup(mg_connection* conn) override {
        if (result_ == CanvasResultOk && led_color_) {
            status_lights_run_preset(daxo::Record<StatusLights>{RECORD_STATUS_LIGHTS},
                                     StatusLightsPresetNotification, *led_color_);
        }
        reply_result(conn, result_);
    }

    const std::optional<Color> led_color_;
    std::atomic<CanvasResult> result_ = CanvasResultOk;
};

// A few bitmaps make a body larger than `json_parse` takes, so it is parsed a value at a time.

mg_str token_at(const HttpRequest& request, const char* path) {
    return mg_json_get_tok(request.msg->body, path);
}

/// Whether the body is one JSON value with nothing after it but white space.
bool is_one_value(const HttpRequest& request) {
    const std::string_view body = request.body();
    int length = 0;
    const int start = mg_json_get(request.msg->body, "$", &length);
    if (start < 0) return false;
    const std::string_view rest = body.substr(static_cast<size_t>(start + length));
    return rest.find_first_not_of(" \t\r\n") == rest.npos;
}

JsonDocument parse_token(mg_str token) {
    return token.len > 0 ? json_parse({token.buf, token.len}, kElementDepth) : JsonDocument{};
}

/// On false it has replied.
bool read_elements(const HttpRequest& request, const char* application,
                   CanvasElementsArray_t& elements) {
    const auto refuse = [&](std::string_view text) {
        http_reply_error(request.conn, 400, text);
        return false;
    };
    const mg_str array = token_at(request, "$.elements");
    if (array.len < 2 || array.buf[0] != '[') return refuse("Missing or invalid elements array");

    ElementParser parser{application};
    mg_str token;
    for (size_t offset = 0; (offset = mg_json_next(array, offset, nullptr, &token)) > 0;) {
        if (!memmgr_can_allocate_parts(token.len * kHeapPerElementByte,
                                       token.len * kLargestBlockPerElementByte)) {
            return refuse(kLimitExceeded);
        }
        if (!parser.parse(parse_token(token), elements.emplace_back())) {
            return refuse(parser.error());
        }
        if (elements.size() > kCanvasMaxElements) return refuse(kLimitExceeded);
    }
    return !elements.empty() || refuse("Elements array is empty");
}

void draw(const HttpRequest& request) {
    const auto refuse = [&](const char* text) { http_reply_error(request.conn, 400, text); };
    if (!is_one_value(request)) return refuse("body contains malformed JSON");

    const JsonDocument name = parse_token(token_at(request, "$.application_name"));
    const char* application = cJSON_GetStringValue(name);
    if (!application) return refuse("Missing application_name");

    const JsonDocument given = parse_token(token_at(request, "$.priority"));
    // Null is as good as absent; another type would have been drawn at the default priority.
    if (given && !cJSON_IsNumber(given) && !cJSON_IsNull(given)) {
        return refuse("priority must be a number");
    }
    const double priority = cJSON_IsNumber(given) ? given->valuedouble : kDefaultPriority;
    if (priority < 1) return refuse("Priority must be >= 1");
    if (priority >= kMaxPriority + 1) return refuse("Priority must be <= 100");

    std::optional<Color> led_color;
    const JsonDocument led = parse_token(token_at(request, "$.led_notification_color"));
    if (led && !cJSON_IsNull(led)) {
        const char* text = cJSON_GetStringValue(led);
        if (!text || !color_parse_hexa_string(text, &led_color.emplace())) {
            return refuse("Invalid LED notification color");
        }
    }

    CanvasElementsArray_t elements;
    if (!read_elements(request, application, elements)) return;

    auto& context = http_attach<CanvasDrawCtx>(request, led_color);
    context.retain();
    canvas_show_elements_async(daxo::Record<CanvasSrv>{RECORD_CANVAS}, application,
                               size_t(priority), std::move(elements),
                               daxo::thunk<&CanvasDrawCtx::on_done>, &context);
}

/// With a null at the end. Empty unless `array` is one of strings.
std::vector<const char*> to_id_list(const cJSON* array) {
    if (!cJSON_IsArray(array)) return {};
    std::vector<const char*> ids;
    for (const cJSON* id = array->child; id; id = id->next) {
        if (!cJSON_IsString(id)) return {};
        ids.push_back(id->valuestring);
    }
    ids.push_back(nullptr);
    return ids;
}

void clear(const HttpRequest& request) {
    const auto refuse = [&](const char* text) { http_reply_error(request.conn, 400, text); };

    JsonDocument body;
    if (!request.body().empty()) {
        // The ids are an array in the body's object, which may hold a value of the wrong kind.
        constexpr size_t kClearDepth = 3;
        body = request.json(kClearDepth);
        if (!body) return refuse("body contains malformed JSON");
        if (!cJSON_IsObject(body)) return refuse("body JSON must be an object");
    }

    const cJSON* listed = cJSON_GetObjectItemCaseSensitive(body, "element_ids");
    const std::vector<const char*> ids = to_id_list(listed);
    if (listed && ids.empty()) return refuse("element_ids must be an array of strings");

    const cJSON* name = cJSON_GetObjectItemCaseSensitive(body, "application_name");
    const char* application = cJSON_GetStringValue(name);
    if (name && !application) return refuse("application_name must be a string");

    const std::string queried = request.query("application_name", kMaxQueryNameLength).value_or("");
    if (!queried.empty()) {
        if (application) {
            return refuse("application_name present in both the body and query parameters; "
                          "exactly one is required");
        }
        application = queried.c_str();
    }

    const daxo::Record<CanvasSrv> canvas{RECORD_CANVAS};
    reply_result(request.conn,
                 canvas_delete_elements(canvas, application, listed ? ids.data() : nullptr));
}

bool api_display_draw_callback(HttpRequest& request) {
    if (!request.path.empty()) return false;
    request.method == HttpMethodPost ? draw(request) : clear(request);
    return true;
}

void get_brightness(const HttpRequest& request, BrightnessControl* control) {
    const auto state =
        daxo::read_state<BrightnessControlState>(brightness_control_get_state(control));
    if (state.mode == BrightnessControlBrightnessModeAuto) {
        http_reply_jsonf(request.conn, "{\"value\":\"auto\"}\n");
    } else {
        http_reply_jsonf(request.conn, "{\"value\":\"%u\"}\n", state.brightness_setting);
    }
}

void set_brightness(const HttpRequest& request, BrightnessControl* control) {
    const std::string value = request.query("value", kMaxBrightnessLength).value_or("");
    const char* end = value.data() + value.size();
    unsigned percent = 0;
    const auto [rest, error] = std::from_chars(value.data(), end, percent);

    if (value == "auto") {
        brightness_control_set_auto_brightness(control);
    } else if (error == std::errc{} && rest == end && percent <= kMaxBrightness) {
        brightness_control_set_manual_brightness(control, percent);
    } else {
        return http_reply_bad_request(request.conn);
    }
    http_reply_ok(request.conn);
}

bool api_display_brightness_callback(HttpRequest& request) {
    if (!request.path.empty()) return false;
    const daxo::Record<BrightnessControl> control{RECORD_BRIGHTNESS_CONTROL};
    request.method == HttpMethodGet ? get_brightness(request, control)
                                    : set_brightness(request, control);
    return true;
}

constexpr HttpHandler handlers_display[] = {
    {"draw", HttpMethodPost | HttpMethodDelete, api_display_draw_callback},
    {"brightness", HttpMethodGet | HttpMethodPost, api_display_brightness_callback},
};

}  // namespace

bool http_api_display_callback(HttpRequest& request) {
    return http_handle_request(request, handlers_display);
}
