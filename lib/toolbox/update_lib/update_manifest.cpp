#include "lib/toolbox/update_lib/update_manifest.h"

#include <array>
#include <cmath>
#include <new>

#include "applications/services/storage/storage.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/json.h"
#include "lib/toolbox/path.h"

struct UpdateManifest {
    uint32_t version = 0;
    uint32_t updater_stage_crc32 = 0;
    daxo::String stage;
    daxo::String resources;
    daxo::String sil_fw;
    daxo::String sil_radio_fw;
    daxo::String dfu;
    daxo::String update_name;
    uint32_t security_flags = 0;
    uint8_t target = 0;
};

namespace {

struct TextKey {
    const char* key;
    daxo::String UpdateManifest::*field;
};

// In the order of `UpdateManifestPath`.
constexpr std::array<TextKey, 5> kPathKeys = {{
    {"updater_stage", &UpdateManifest::stage},
    {"updater_resources", &UpdateManifest::resources},
    {"updater_sil_fw", &UpdateManifest::sil_fw},
    {"updater_sil_radio_fw", &UpdateManifest::sil_radio_fw},
    {"updater_dfu", &UpdateManifest::dfu},
}};

uint32_t number_of(const cJSON* root, const char* key) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, key);
    if (!cJSON_IsNumber(item)) return 0;
    const double value = item->valuedouble;
    // A value that does not fit must not reach the conversion, whose result would be undefined.
    if (!(value > 0)) return 0;
    if (value >= 4294967295.0) return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

void text_of(const cJSON* root, const char* key, DaxoString* text) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(root, key);
    daxo_string_set_str(text, cJSON_IsString(item) ? item->valuestring : "");
}

void reset(UpdateManifest* manifest) {
    manifest->version = manifest->updater_stage_crc32 = manifest->security_flags = 0;
    manifest->target = 0;
    for (const TextKey& row : kPathKeys) daxo_string_reset(manifest->*row.field);
    daxo_string_reset(manifest->update_name);
}

}  // namespace

UpdateManifest* updater_manifest_alloc() {
    return new UpdateManifest;
}

void updater_manifest_free(UpdateManifest* manifest) {
    delete manifest;
}

bool updater_manifest_init_from_memory(UpdateManifest* manifest, const char* json_data,
                                       size_t json_size) {
    daxo_check(manifest);
    daxo_check(json_data && json_size > 0);
    reset(manifest);
    // Its own members are flat, but it may carry others that it skips, as deep as any ordinary
    // document.
    const JsonDocument root = json_parse({json_data, json_size}, kJsonMaxDepth);
    if (!root) return false;

    manifest->version = number_of(root, "version");
    manifest->target = static_cast<uint8_t>(number_of(root, "target"));
    manifest->updater_stage_crc32 = number_of(root, "updater_stage_crc32");
    manifest->security_flags = number_of(root, "security_flags");
    for (const TextKey& row : kPathKeys) text_of(root, row.key, manifest->*row.field);
    text_of(root, "update_name", manifest->update_name);
    return true;
}

bool updater_manifest_init_from_file(UpdateManifest* manifest, File* file) {
    daxo_check(manifest && file);
    const uint64_t size = storage_file_size(file);
    if (size == 0 || size > kUpdateManifestMaxFileSize) return false;
    if (!storage_file_seek(file, 0, true)) return false;

    daxo::Owned<char, free> text{static_cast<char*>(malloc(size))};
    if (storage_file_read(file, text, size) != size) return false;
    return updater_manifest_init_from_memory(manifest, text, size);
}

void updater_manifest_prefix_paths(UpdateManifest* manifest, const char* prefix) {
    daxo_check(manifest && prefix);
    for (const TextKey& row : kPathKeys) {
        DaxoString* path = manifest->*row.field;
        if (daxo_string_empty(path)) continue;
        const daxo::String stored{daxo_string_alloc_set(path)};
        path_concat(prefix, stored.c_str(), path);
    }
}

uint32_t updater_manifest_get_version(const UpdateManifest* manifest) {
    daxo_check(manifest);
    return manifest->version;
}

uint8_t updater_manifest_get_target(const UpdateManifest* manifest) {
    daxo_check(manifest);
    return manifest->target;
}

uint32_t updater_manifest_get_updater_stage_crc32(const UpdateManifest* manifest) {
    daxo_check(manifest);
    return manifest->updater_stage_crc32;
}

uint32_t updater_manifest_get_security_flags(const UpdateManifest* manifest) {
    daxo_check(manifest);
    return manifest->security_flags;
}

const char* updater_manifest_get_path(const UpdateManifest* manifest, UpdateManifestPath path) {
    daxo_check(manifest);
    if (path >= kPathKeys.size()) return nullptr;
    return daxo_string_get_cstr(manifest->*kPathKeys[path].field);
}

const char* updater_manifest_get_update_name(const UpdateManifest* manifest) {
    daxo_check(manifest);
    return daxo_string_get_cstr(manifest->update_name);
}
