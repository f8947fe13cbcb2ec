#include "lib/toolbox/color.h"

#include <cstring>

#include "lib/toolbox/hex.h"

namespace {

bool parse_channels(const char* text, size_t channel_count, Color* color_out) {
    daxo_check(text && color_out);
    uint8_t rgba[] = {0, 0, 0, UINT8_MAX};
    if (text[0] != '#' || strlen(text + 1) != channel_count * 2) return false;
    if (!hex_chars_to_uint8(text + 1, rgba)) return false;
    *color_out = {.b = rgba[2], .g = rgba[1], .r = rgba[0], .a = rgba[3]};
    return true;
}

}  // namespace

bool color_parse_hex_string(const char* hex, Color* color_out) {
    return parse_channels(hex, 3, color_out);
}

bool color_parse_hexa_string(const char* hexa, Color* color_out) {
    return parse_channels(hexa, 4, color_out);
}

void color_buf_l8_to_l4(void* dst, const void* src, size_t size) {
    daxo_check(dst && src);
    auto* packed = static_cast<uint8_t*>(dst);
    const auto* grey = static_cast<const uint8_t*>(src);
    for (size_t i = 0; i < size / 2; ++i) {
        packed[i] = static_cast<uint8_t>((grey[2 * i + 1] & 0xF0) | grey[2 * i] >> 4);
    }
}
