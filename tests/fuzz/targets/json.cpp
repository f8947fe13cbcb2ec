// JSON from files and peers: settings, documents, manifests, the API's bodies.
#include "lib/toolbox/json.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text{reinterpret_cast<const char*>(data), size};
    json_parse(text, kJsonMaxDepth);
    const JsonDocument root = json_parse_deep(text, CJSON_NESTING_LIMIT);
    if (root) {
        const JsonText printed{cJSON_PrintUnformatted(root)};
        if (printed) json_parse_deep(printed.get(), CJSON_NESTING_LIMIT);
    }
    return 0;
}
