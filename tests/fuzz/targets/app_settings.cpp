// The settings schemas of uploaded app packages.
#include "lib/js_app/settings_schema.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (JsAppSettings* settings =
            js_app_settings_parse(reinterpret_cast<const char*>(data), uint32_t(size))) {
        js_app_settings_free(settings);
    }
    return 0;
}
