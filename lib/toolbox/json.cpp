#include "lib/toolbox/json.h"

#include <algorithm>

#include "lib/daxo/daxo.h"

namespace {

static_assert(kJsonMaxDepth <= CJSON_NESTING_LIMIT);

struct Shape {
    size_t values;  ///< No fewer than the parser would allocate.
    size_t depth;   ///< No less than the parser would recurse.
};

/// Every value but the first follows one of three marks, and every array or object opens with a
/// bracket; marks inside strings count for neither.
Shape shape_of(std::string_view text) {
    Shape shape{1, 0};
    size_t open = 0;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            in_string = !in_string;
        } else if (in_string) {
            if (c == '\\') ++i;
        } else if (c == ',') {
            ++shape.values;
        } else if (c == '[' || c == '{') {
            ++shape.values;
            shape.depth = std::max(shape.depth, ++open);
        } else if ((c == ']' || c == '}') && open > 0) {
            --open;
        }
    }
    return shape;
}

bool is_within(std::string_view text, size_t max_depth, size_t max_text_size) {
    if (text.size() > max_text_size) return false;
    const Shape shape = shape_of(text);
    return shape.values <= kJsonMaxValues && shape.depth <= max_depth;
}

JsonDocument parse(std::string_view text, size_t max_depth, size_t max_text_size) {
    if (!is_within(text, max_depth, max_text_size)) return {};
    return JsonDocument{cJSON_ParseWithLength(text.data(), text.size())};
}

}  // namespace

JsonDocument json_parse(std::string_view text, size_t max_depth, size_t max_text_size) {
    daxo_check(max_depth <= kJsonMaxDepth);
    return parse(text, max_depth, max_text_size);
}

JsonDocument json_parse_deep(std::string_view text, size_t max_depth, size_t max_text_size) {
    daxo_check(max_depth <= CJSON_NESTING_LIMIT);
    return parse(text, max_depth, max_text_size);
}

JsonDocument json_parse_whole(std::string_view text, size_t max_depth, size_t max_text_size) {
    daxo_check(max_depth <= kJsonMaxDepth);
    if (!is_within(text, max_depth, max_text_size)) return {};
    const char* end = nullptr;
    // Asked to end at a NUL, the parser would read past a text that has none.
    JsonDocument document{cJSON_ParseWithLengthOpts(text.data(), text.size(), &end, false)};
    if (!document) return {};
    const std::string_view rest = text.substr(end - text.data());
    if (rest.find_first_not_of(" \t\r\n") != rest.npos) return {};
    return document;
}

const JsonMember* json_find_mistyped(const cJSON* object, std::span<const JsonMember> members) {
    if (!cJSON_IsObject(object)) return nullptr;
    const auto fits = [object](const JsonMember& member) {
        const cJSON* value = cJSON_GetObjectItemCaseSensitive(object, member.name);
        if (!value || (member.may_be_null && cJSON_IsNull(value))) return true;
        switch (member.type) {
        case JsonType::Bool: return cJSON_IsBool(value) != 0;
        case JsonType::Number: return cJSON_IsNumber(value) != 0;
        case JsonType::String: return cJSON_IsString(value) != 0;
        case JsonType::Array: return cJSON_IsArray(value) != 0;
        case JsonType::Object: return cJSON_IsObject(value) != 0;
        }
        return false;
    };
    const auto found = std::ranges::find_if_not(members, fits);
    return found == members.end() ? nullptr : &*found;
}
