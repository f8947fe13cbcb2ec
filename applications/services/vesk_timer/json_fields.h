/// The members of the timer's documents. Each reader is false when the key is missing or holds
/// another kind of value.
#pragma once

#include <cJSON.h>

#include <concepts>
#include <limits>
#include <optional>
#include <span>

namespace vesk_timer {

bool read_bool(const cJSON* object, const char* key, bool& value);

/// A longer text is cut to the field, between two characters.
bool read_text(const cJSON* object, const char* key, std::span<char> field);

/// The place in `names` of the key's text.
std::optional<size_t> read_name(const cJSON* object, const char* key,
                                std::span<const char* const> names);

/// Drops the fraction. False too when the number does not fit.
template <std::integral Integer>
bool read_number(const cJSON* object, const char* key, Integer& value) {
    using Limits = std::numeric_limits<Integer>;
    const cJSON* item = cJSON_GetObjectItem(object, key);
    if (!cJSON_IsNumber(item)) return false;

    const double number = item->valuedouble;
    if (!(number >= Limits::min() && number < Limits::max() + 1.0)) return false;
    value = static_cast<Integer>(number);
    return true;
}

}  // namespace vesk_timer
