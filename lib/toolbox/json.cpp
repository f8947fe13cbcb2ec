#include "lib/toolbox/json.h"

namespace {

/// No fewer than the parser would allocate: every value but the first follows one of three marks.
size_t count_values(std::string_view text) {
    size_t count = 1;
    bool in_string = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            in_string = !in_string;
        } else if (in_string) {
            if (c == '\\') ++i;
        } else if (c == ',' || c == '[' || c == '{') {
            ++count;
        }
    }
    return count;
}

}  // namespace

JsonDocument json_parse(std::string_view text, size_t max_text_size) {
    if (text.size() > max_text_size || count_values(text) > kJsonMaxValues) return {};
    return JsonDocument{cJSON_ParseWithLength(text.data(), text.size())};
}
