#include "lib/toolbox/strint.h"

#include <limits>

#include "lib/daxo/core/check.h"

namespace {

constexpr uint8_t kNoDigit = UINT8_MAX;
constexpr uint8_t kOctal = 8;

bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_sign(char c) {
    return c == '+' || c == '-';
}

uint8_t digit_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 10);
    return kNoDigit;
}

/// Skips the prefix and returns the base that it stands for.
uint8_t take_prefix(const char*& text) {
    if (*text != '0') return 10;
    switch (*++text) {
    case 'x':
    case 'X': ++text; return 16;
    case 'b':
    case 'B': ++text; return 2;
    default: return kOctal;
    }
}

template <typename Integer>
StrintParseError convert(const char* str, char** end, Integer* out, uint8_t base) {
    using Limits = std::numeric_limits<Integer>;
    constexpr auto kMaxPositive = static_cast<uint64_t>(Limits::max());
    constexpr uint64_t kMaxAbsNegative = Limits::is_signed ? kMaxPositive + 1 : 0;

    uint64_t magnitude = 0;
    bool is_negative = false;
    const StrintParseError error = strint_to_uint64_internal(str, end, &magnitude, &is_negative,
                                                             base, kMaxAbsNegative, kMaxPositive);
    if (error == StrintParseNoError && out) {
        // Negated while unsigned, since the most negative value has no positive counterpart.
        *out = static_cast<Integer>(is_negative ? 0 - magnitude : magnitude);
    }
    return error;
}

}  // namespace

StrintParseError strint_to_uint64_internal(const char* str, char** end, uint64_t* abs_out,
                                           bool* negative_out, uint8_t base,
                                           uint64_t max_abs_negative, uint64_t max_positive) {
    daxo_check(str);
    while (is_space(*str)) ++str;

    const bool is_negative = *str == '-';
    if (is_sign(*str) && is_sign(*++str)) return StrintParseSignError;
    if (is_negative && max_abs_negative == 0) return StrintParseSignError;

    const uint8_t prefix_base = take_prefix(str);
    if (base == 0) base = prefix_base;

    const uint64_t limit = is_negative ? max_abs_negative : max_positive;
    const char* first_digit = str;
    uint64_t value = 0;
    for (uint8_t digit; (digit = digit_value(*str)) < base; ++str) {
        if (digit > limit || value > (limit - digit) / base) return StrintParseOverflowError;
        value = value * base + digit;
    }
    // The octal prefix on its own is the number 0.
    if (str == first_digit && prefix_base != kOctal) return StrintParseAbsentError;

    if (abs_out) *abs_out = value;
    if (negative_out) *negative_out = is_negative;
    if (end) *end = const_cast<char*>(str);
    return StrintParseNoError;
}

StrintParseError strint_to_int32(const char* str, char** end, int32_t* out, uint8_t base) {
    return convert(str, end, out, base);
}

StrintParseError strint_to_uint32(const char* str, char** end, uint32_t* out, uint8_t base) {
    return convert(str, end, out, base);
}

StrintParseError strint_to_int64(const char* str, char** end, int64_t* out, uint8_t base) {
    return convert(str, end, out, base);
}
