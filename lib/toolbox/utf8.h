/// Text from outside, made fit for a field that must hold UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

/// Copies `text` into `out` with a terminator: each byte that does not begin a valid UTF-8
/// character (overlong forms, surrogates and code points beyond U+10FFFF included) becomes U+FFFD,
/// and the copy ends before the first character that would not fit `size - 1` bytes. Returns the
/// length written. `size` is at least 1.
size_t utf8_copy_valid(std::string_view text, char* out, size_t size);

/// Whether every byte of `text` belongs to a valid UTF-8 character, by the same rules.
bool utf8_is_valid(std::string_view text);
