#include "lib/toolbox/hex.h"

#include <span>

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/string.h"

bool hex_char_to_hex_nibble(char c, uint8_t* nibble) {
    daxo_check(nibble);
    if (c >= '0' && c <= '9') {
        *nibble = static_cast<uint8_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
        *nibble = static_cast<uint8_t>(c - 'A' + 10);
    } else if (c >= 'a' && c <= 'f') {
        *nibble = static_cast<uint8_t>(c - 'a' + 10);
    } else {
        return false;
    }
    return true;
}

bool hex_char_to_uint8(char hi, char low, uint8_t* value) {
    daxo_check(value);
    uint8_t upper;
    uint8_t lower;
    if (!hex_char_to_hex_nibble(hi, &upper) || !hex_char_to_hex_nibble(low, &lower)) return false;
    *value = static_cast<uint8_t>(upper << 4 | lower);
    return true;
}

bool hex_chars_to_uint8(const char* value_str, uint8_t* value) {
    daxo_check(value_str && value);
    if (value_str[0] == '\0') return false;
    // A digit without a partner at the end is left out.
    for (const char* pair = value_str; pair[0] != '\0' && pair[1] != '\0'; pair += 2) {
        if (!hex_char_to_uint8(pair[0], pair[1], value++)) return false;
    }
    return true;
}

void hex_bytes_to_string(const uint8_t* bytes, size_t bytes_length, DaxoString* string) {
    daxo_check(string && (bytes || bytes_length == 0));
    static constexpr char kDigits[] = "0123456789abcdef";
    daxo_string_reset(string);
    daxo_string_reserve(string, bytes_length * 2 + 1);
    for (const uint8_t byte : std::span{bytes, bytes_length}) {
        daxo_string_push_back(string, kDigits[byte >> 4]);
        daxo_string_push_back(string, kDigits[byte & 0x0F]);
    }
}
