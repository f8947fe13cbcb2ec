#include "applications/services/api_tokens/token_file.h"

#include <cstring>

#include "applications/services/storage/storage.h"
#include "lib/daxo/daxo.h"
#include "lib/storage_utils/whole_file.h"
#include "lib/toolbox/json.h"
#include "lib/toolbox/strint.h"

namespace {

constexpr char kTag[] = "Tokens";

// Start-up hooks have no "/data" of their own.
constexpr char kFolder[] = "/ext/apps_data/tokens";
constexpr char kPath[] = "/ext/apps_data/tokens/access.json";
// An object with an array of flat objects.
constexpr size_t kFileDepth = 3;

constexpr std::pair<const char*, std::string StoredToken::*> kTexts[] = {
    {"short_id", &StoredToken::short_id},
    {"display_id", &StoredToken::display_id},
    {"owner", &StoredToken::owner},
    {"token_hash", &StoredToken::token_hash},
};

// These are stored as texts too: a JSON number does not hold 64 bits.
constexpr std::pair<const char*, int64_t StoredToken::*> kTimes[] = {
    {"created_at", &StoredToken::created_at},
    {"last_used_at", &StoredToken::last_used_at},
};

const char* required_text(const cJSON* element, const char* key, const char* kind) {
    const char* text = cJSON_GetStringValue(cJSON_GetObjectItem(element, key));
    if (!text) {
        DAXO_LOG_E(kTag, "Incorrect data in '%s': 'tokens[i].%s' must be %s", kPath, key, kind);
    }
    return text;
}

bool read_token(const cJSON* element, StoredToken& token) {
    for (const auto& [key, member] : kTexts) {
        const char* text = required_text(element, key, "a string");
        if (!text) return false;
        token.*member = text;
    }
    for (const auto& [key, member] : kTimes) {
        const char* text = required_text(element, key, "a string with a number");
        if (!text) return false;
        strint_to_int64(text, nullptr, &(token.*member), 10);
    }
    return true;
}

JsonText print(std::span<const StoredToken> tokens, bool with_longest_times) {
    const JsonDocument root{cJSON_CreateObject()};
    cJSON* array = cJSON_AddArrayToObject(root, "tokens");
    for (const StoredToken& token : tokens) {
        cJSON* element = cJSON_CreateObject();
        cJSON_AddItemToArray(array, element);
        for (const auto& [key, member] : kTexts) {
            cJSON_AddStringToObject(element, key, (token.*member).c_str());
        }
        for (const auto& [key, member] : kTimes) {
            const bool can_grow = with_longest_times && member == &StoredToken::last_used_at;
            const int64_t time = can_grow ? INT64_MAX : token.*member;
            cJSON_AddStringToObject(element, key, std::to_string(time).c_str());
        }
    }
    return JsonText{cJSON_Print(root)};
}

}  // namespace

std::vector<StoredToken> token_file_load(Storage* storage) {
    storage_simply_mkpath(storage, kFolder);
    JsonDocument root;
    const auto parses = [&](std::string_view text) {
        return (root = json_parse(text, kFileDepth)) != nullptr;
    };
    const WholeFileStatus status = whole_file_read(storage, kPath, kTokenFileMaxSize, parses);
    if (status == WholeFileStatus::CannotOpen || status == WholeFileStatus::TransferFailed) {
        DAXO_LOG_E(kTag, "Failed to load from '%s'", kPath);
        return {};
    }

    const cJSON* array = cJSON_GetObjectItem(root, "tokens");
    if (!cJSON_IsArray(array)) {
        DAXO_LOG_E(kTag, "Incorrect data in '%s': 'tokens' must be an array", kPath);
        return {};
    }

    std::vector<StoredToken> tokens;
    for (const cJSON* element = array->child; element; element = element->next) {
        if (!read_token(element, tokens.emplace_back())) return {};
    }
    return tokens;
}

bool token_file_save(Storage* storage, std::span<const StoredToken> tokens) {
    const JsonText text = print(tokens, false);
    // The web server may hold the file for a client, and needs the store's lock to get on.
    constexpr uint32_t kNoPatience = 0;
    const bool is_saved =
        whole_file_write(storage, kPath, {text, strlen(text)}, kNoPatience) == WholeFileStatus::Ok;
    if (!is_saved) DAXO_LOG_E(kTag, "Failed to dump to '%s'", kPath);
    return is_saved;
}

bool token_file_has_room_for(std::span<const StoredToken> tokens) {
    return strlen(print(tokens, true)) <= kTokenFileMaxSize;
}
