// JSON from files and peers: settings, documents, manifests, the API's bodies.
#include "lib/toolbox/json.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const JsonDocument root = json_parse({reinterpret_cast<const char*>(data), size});
    if (root) {
        const JsonText printed{cJSON_PrintUnformatted(root)};
        if (printed) json_parse(printed.get());
    }
    return 0;
}
