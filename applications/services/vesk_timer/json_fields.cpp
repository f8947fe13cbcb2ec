/*
 * Reads single members of a cJSON object into plain values, reporting a missing key or a wrong
 * type instead of failing.
 */
#include "applications/services/vesk_timer/json_fields.h"

#include <algorithm>
#include <string_view>

namespace vesk_timer {

namespace {

bool is_utf8_continuation(char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

bool read_bool(const cJSON* object, const char* key, bool& value) {
    const cJSON* item = cJSON_GetObjectItem(object, key);
    // Written even when the result is false: a missing key leaves false here, not the earlier
    // value.
    value = cJSON_IsTrue(item);
    return cJSON_IsBool(item);
}

bool read_text(const cJSON* object, const char* key, std::span<char> field) {
    const char* found = cJSON_GetStringValue(cJSON_GetObjectItem(object, key));
    if (!found) return false;

    const std::string_view text = found;
    // One byte stays free for the terminator, so the field must not be empty. "abé" takes 4 bytes;
    // a field of 4 has room for 3, which would split the é, so the loop steps back to "ab".
    size_t length = std::min(text.size(), field.size() - 1);
    while (length > 0 && length < text.size() && is_utf8_continuation(text[length])) --length;
    std::ranges::fill(field, '\0');
    text.copy(field.data(), length);
    return true;
}

std::optional<size_t> read_name(const cJSON* object, const char* key,
                                std::span<const char* const> names) {
    const char* text = cJSON_GetStringValue(cJSON_GetObjectItem(object, key));
    if (!text) return {};
    const auto found = std::find(names.begin(), names.end(), std::string_view{text});
    if (found == names.end()) return {};
    return found - names.begin();
}

}  // namespace vesk_timer
