/// How FatFs takes a path apart.
#pragma once

#include <algorithm>
#include <string_view>

namespace storage {

/// A control character ends a path, and whatever follows it is ignored.
constexpr bool has_control_character(std::string_view path) {
    return std::ranges::any_of(path, [](unsigned char c) { return c < ' '; });
}

/// Takes one name, and the '/' or '\' behind it, off the front of `path`.
constexpr std::string_view take_name(std::string_view& path) {
    const std::string_view name = path.substr(0, path.find_first_of("/\\"));
    path.remove_prefix(std::min(name.size() + 1, path.size()));
    return name;
}

/// The dots and spaces at the end of a name do not count.
constexpr std::string_view without_trailing_dots(std::string_view name) {
    return name.substr(0, name.find_last_not_of(". ") + 1);
}

}  // namespace storage
