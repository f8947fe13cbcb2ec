#pragma once

#include <cstddef>
#include <cstdint>

struct DaxoString;

/// Converts one hex digit of either case. False for any other character.
bool hex_char_to_hex_nibble(char c, uint8_t* nibble);

/// Converts two hex digits to a byte. False, with `value` untouched, unless both are digits.
bool hex_char_to_uint8(char hi, char low, uint8_t* value);

/// Converts pairs of digits to bytes; `value` needs room for half the text's length. A single digit
/// at the end is ignored. False for an empty text, or at the first invalid pair.
bool hex_chars_to_uint8(const char* value_str, uint8_t* value);

/// Sets `string` to two lower-case digits per byte.
void hex_bytes_to_string(const uint8_t* bytes, size_t bytes_length, DaxoString* string);
