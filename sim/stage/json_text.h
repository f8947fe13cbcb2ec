/// JSON and digests as the update stage and the models that it feeds keep them.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace sim {

/// Nothing for text that is not one JSON value.
std::optional<Json::Value> parse_json(std::string_view text);
std::string json_text(const Json::Value& value);

/// 64 lower-case hexadecimal digits.
std::string sha256_text(std::span<const uint8_t> bytes);

}  // namespace sim
