#include "applications/system/updater/directory.h"

#include <cJSON.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "applications/services/sl_info/sl_info.h"
#include "applications/services/storage/storage.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/json.h"
#include "targets/k21/daxo_hal/daxo_hal_version.h"

namespace {

constexpr char kTag[] = "UpdateParser";

// A wrong "check_url" can bring megabytes, which would exhaust the heap.
constexpr size_t kMaxDirectorySize = 128 * 1024;
// Channels, each with versions, each with files: three arrays of objects in the root.
constexpr size_t kDirectoryDepth = 7;
constexpr size_t kSha256TextLength = 64;

const char* string_of(const cJSON* object, const char* key) {
    return cJSON_GetStringValue(cJSON_GetObjectItemCaseSensitive(object, key));
}

// A bundle with any other digest could be installed without being verified. The digit's case
// says nothing, and servers write either.
bool is_sha256_text(const char* text) {
    const std::string_view digest{text};
    return digest.size() == kSha256TextLength && std::ranges::all_of(digest, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
           });
}

/// The digest as the device computes its own: lower-case.
void copy_digest_into(DaxoString* target, const char* digest) {
    if (!target) return;
    daxo_string_set_str(target, digest);
    for (size_t i = 0; i < daxo_string_size(target); ++i) {
        daxo_string_set_char(target, i,
                             static_cast<char>(tolower(daxo_string_get_char(target, i))));
    }
}

void copy_into(DaxoString* target, const char* value) {
    if (target) daxo_string_set_str(target, value);
}

/// The first file of `version` that fits this board and type.
const cJSON* find_file(const cJSON* files, const char* target, const char* file_type) {
    const cJSON* file;
    cJSON_ArrayForEach(file, files) {
        if (!cJSON_IsObject(file)) continue;
        const char* file_target = string_of(file, "target");
        const char* type = string_of(file, "type");
        const char* sha256 = string_of(file, "sha256");
        // An empty URL, or one whose text a NUL ends at once, names nothing to download.
        const char* url = string_of(file, "url");
        if (!file_target || strcmp(file_target, target) != 0 || !url || !*url || !type ||
            strcmp(type, file_type) != 0 || !sha256 || !is_sha256_text(sha256)) {
            continue;
        }
        return file;
    }
    return nullptr;
}

bool parse_channel(const cJSON* channel, const char* file_type, UpdateMetadata* metadata) {
    const cJSON* versions = cJSON_GetObjectItemCaseSensitive(channel, "versions");
    if (!cJSON_IsArray(versions)) return false;
    char target[8];
    snprintf(target, sizeof target, "k%u", daxo_hal_version_get_hw_target());

    bool is_found = false;
    const cJSON* version;
    cJSON_ArrayForEach(version, versions) {
        if (!cJSON_IsObject(version)) continue;
        const char* name = string_of(version, "version");
        const char* changelog = string_of(version, "changelog");
        const cJSON* files = cJSON_GetObjectItemCaseSensitive(version, "files");
        if (!name || !changelog || !cJSON_IsArray(files)) continue;
        const cJSON* file = find_file(files, target, file_type);
        if (!file) continue;

        copy_into(metadata->id, string_of(channel, "id"));
        copy_into(metadata->version, name);
        copy_into(metadata->url, string_of(file, "url"));
        copy_digest_into(metadata->sha256, string_of(file, "sha256"));
        copy_into(metadata->changelog, changelog);
        DAXO_LOG_D(kTag, "Found update ID: %s", string_of(channel, "id"));
        DAXO_LOG_D(kTag, "Found update version: %s", name);
        DAXO_LOG_D(kTag, "Found update URL: %s", string_of(file, "url"));
        DAXO_LOG_D(kTag, "Found update SHA256: %s", string_of(file, "sha256"));
        is_found = true;  // A later version of the channel overrides this one.
    }
    return is_found;
}

}  // namespace

const char* update_parser_get_file_type() {
    const daxo::Record<SlInfo> info{RECORD_SL_INFO};
    const char* value = nullptr;
    const bool is_signed = sl_info_get_value(info, "sl_m4_signature", &value) == SlInfoStatusOk &&
                           strcmp(value, "true") == 0;
    return is_signed ? "update_signed_tgz" : "update_tgz";
}

bool parse_update_json(const cJSON* root, const char* branch_id, const char* file_type,
                       UpdateMetadata* metadata) {
    daxo_check(branch_id && file_type && metadata);
    const cJSON* channels = cJSON_GetObjectItemCaseSensitive(root, "channels");
    if (!cJSON_IsObject(root) || !cJSON_IsArray(channels)) return false;
    const cJSON* channel;
    cJSON_ArrayForEach(channel, channels) {
        const char* id = cJSON_IsObject(channel) ? string_of(channel, "id") : nullptr;
        if (!id || strcmp(id, branch_id) != 0) continue;
        DAXO_LOG_D(kTag, "Found update channel: %s", id);
        return parse_channel(channel, file_type, metadata);
    }
    return false;
}

bool update_parser_metadata_parse(const char* file_path, const char* branch_id,
                                  UpdateMetadata* metadata) {
    daxo_check(file_path && branch_id && metadata);
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    const OwnedFile file{storage};
    if (!storage_file_open(file, file_path, FSAM_READ, FSOM_OPEN_EXISTING)) {
        DAXO_LOG_E(kTag, "Failed to open file: %s", file_path);
        return false;
    }
    const uint64_t size = storage_file_size(file);
    if (size == 0) return false;
    if (size > kMaxDirectorySize) {
        DAXO_LOG_E(kTag, "Directory file too large: %llu bytes",
                   static_cast<unsigned long long>(size));
        return false;
    }
    auto* buffer = new char[size];
    const daxo::Finally free_buffer{[&] { delete[] buffer; }};
    if (storage_file_read(file, buffer, size) != size) return false;

    const JsonDocument root =
        json_parse({buffer, static_cast<size_t>(size)}, kDirectoryDepth, kMaxDirectorySize);
    if (!root) return false;
    const char* file_type = update_parser_get_file_type();
    DAXO_LOG_I(kTag, "Using update file type: %s", file_type);
    return parse_update_json(root, branch_id, file_type, metadata);
}
