#include "lib/toolbox/utf8.h"

#include <cstdint>
#include <cstring>

#include "lib/daxo/core/check.h"

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";
constexpr size_t kReplacementSize = sizeof kReplacement - 1;

bool is_continuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

/// The length of the valid character at the start of `text`, or 0.
size_t valid_character_length(std::string_view text) {
    const auto lead = static_cast<uint8_t>(text[0]);
    size_t length;
    uint32_t code_point;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code_point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code_point = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<uint8_t>(text[i]);
        if (!is_continuation(byte)) return 0;
        code_point = code_point << 6 | (byte & 0x3F);
    }
    constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool is_surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    if (code_point < kSmallest[length] || is_surrogate || code_point > 0x10FFFF) return 0;
    return length;
}

}  // namespace

size_t utf8_copy_valid(std::string_view text, char* out, size_t size) {
    daxo_check(out && size > 0);
    size_t written = 0;
    while (!text.empty()) {
        const size_t length = valid_character_length(text);
        const char* piece = length ? text.data() : kReplacement;
        const size_t piece_size = length ? length : kReplacementSize;
        if (written + piece_size > size - 1) break;
        memcpy(out + written, piece, piece_size);
        written += piece_size;
        text.remove_prefix(length ? length : 1);
    }
    out[written] = '\0';
    return written;
}

bool utf8_is_valid(std::string_view text) {
    while (!text.empty()) {
        const size_t length = valid_character_length(text);
        if (length == 0) return false;
        text.remove_prefix(length);
    }
    return true;
}
