/// JSON files in the form that reads best in a case: single quotes, and no line breaks or tabs.
#pragma once

#include <algorithm>
#include <string>

#include "tests/unit/harness/volumes.h"

namespace test {

inline void write_json(const std::string& path, std::string text) {
    std::ranges::replace(text, '\'', '"');
    write_file(path, text);
}

inline std::string read_json(const std::string& path) {
    std::string text = read_file(path).value_or("no file");
    std::erase_if(text, [](char c) { return c == '\t' || c == '\n'; });
    std::ranges::replace(text, '"', '\'');
    return text;
}

}  // namespace test
