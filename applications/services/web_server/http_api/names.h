#pragma once

#include <algorithm>
#include <cctype>
#include <string_view>

/// Whether `name` is not empty and has only ASCII letters, digits and characters of `punctuation`.
inline bool is_plain_name(std::string_view name, std::string_view punctuation) {
    return !name.empty() && std::ranges::all_of(name, [&](unsigned char c) {
        return (c < 0x80 && isalnum(c)) || punctuation.find(c) != punctuation.npos;
    });
}
