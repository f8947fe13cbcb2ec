#include "applications/services/input/input.h"

#include "applications/services/web_server/http_api/modules.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr size_t kMaxNameLength = 9;

struct KeyName {
    std::string_view name;
    InputKey key;
};

constexpr KeyName kKeys[] = {
    {"up", InputKeyUp},         {"down", InputKeyDown},
    {"ok", InputKeyOk},         {"back", InputKeyBack},
    {"start", InputKeyStart},   {"vesk", InputKeyVesk},
    {"custom", InputKeyCustom}, {"off", InputKeyOff},
    {"apps", InputKeyApps},     {"settings", InputKeySettings},
};

void click(const HttpRequest& request) {
    const auto wanted = request.query("key", kMaxNameLength);
    for (const auto& [name, key] : kKeys) {
        if (wanted != name) continue;
        input_key_toggle(daxo::Record<Input>{RECORD_INPUT}, key);
        return http_reply_ok(request.conn);
    }
    http_reply_bad_request(request.conn);
}

}  // namespace

bool http_api_input_callback(HttpRequest& request) {
    if (!request.path.empty()) return false;
    click(request);
    return true;
}
