/*
 * Checks an app id in one pass over its characters, with a stricter rule for the first.
 */
#include "lib/js_app/app_id.h"

#include <cstddef>

namespace {

constexpr size_t kMaxLength = 32;

bool is_first_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
}

}  // namespace

bool js_app_is_valid_id(const char* app_id) {
    // An empty string fails here, since its terminator is not an accepted character.
    if (!app_id || !is_first_character(app_id[0])) return false;
    size_t length = 1;
    for (const char* c = app_id + 1; *c; ++c, ++length) {
        // `length` counts the characters before this one, so the 33rd is refused at 32.
        if (length >= kMaxLength || !(is_first_character(*c) || *c == '.')) return false;
    }
    return true;
}
