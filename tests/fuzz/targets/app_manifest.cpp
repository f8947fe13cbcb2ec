// The manifests of uploaded app packages.
#include <cstring>

#include "lib/daxo/core/check.h"
#include "lib/js_app/js_app.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    JsAppManifest* manifest = js_app_manifest_alloc();
    if (js_app_manifest_parse_data(manifest, reinterpret_cast<const char*>(data), size)) {
        JsAppManifestInfo info;
        daxo_check(js_app_manifest_get_info(manifest, &info));
        daxo_check(js_app_is_valid_id(info.id) && info.name && info.description && info.author);
        daxo_check(info.heap_size >= 1024 && info.heap_size <= 512 * 1024);
        // A package folder is named by the id: it names one folder, under the apps' own.
        daxo_check(!strchr(info.id, '/') && strcmp(info.id, ".") != 0 &&
                   strcmp(info.id, "..") != 0);
    }
    js_app_manifest_free(manifest);
    return 0;
}
