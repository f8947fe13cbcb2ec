#include "lib/print/format.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "lib/print/decimal.h"

namespace {

using std::string_view;

enum class Length : uint8_t { Char, Short, Int, Long, LongLong, LongDouble };

template <typename T>
constexpr Length kLengthOf = sizeof(T) == sizeof(long) ? Length::Long : Length::LongLong;

/// Widths and precisions are cut here, which keeps every sum of them far from overflowing.
constexpr int kMaxCount = 1 << 24;

struct Spec {
    bool upper_case() const { return conversion >= 'A' && conversion <= 'Z'; }

    string_view sign(bool negative) const { return negative ? "-" : plus ? "+" : space ? " " : ""; }

    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    Length length = Length::Int;
    char conversion = 0;
    int width = 0;
    int precision = -1;  ///< Negative: none given.
};

class Formatter {
public:
    Formatter(PrintSink sink, void* context, va_list args) : sink_(sink), context_(context) {
        va_copy(args_, args);
    }
    ~Formatter() { va_end(args_); }

    int run(const char* format) {
        while (*format) {
            const size_t literal = strcspn(format, "%");
            put({format, literal});
            format += literal;
            if (*format == '%') format = convert(format);
        }
        return count_;
    }

private:
    const char* convert(const char* percent);
    const char* parse(const char* text);
    int parse_count(const char*& text);

    int64_t take_signed();
    uint64_t take_unsigned();

    void put_text(string_view prefix, string_view text);
    // Apart, so that a thread pays stack only for the conversions that it uses.
    [[gnu::noinline]] void put_integer(uint64_t value, unsigned base, string_view prefix);
    [[gnu::noinline]] void put_float(double value);
    void put_decimal(print::RoundedDigits& digits, string_view sign, bool scientific, int decimals);

    /// Writes what comes before a body of that length; returns the spaces that must follow it.
    int open_field(string_view prefix, int body_length) {
        const int padding =
            std::max(spec_.width - static_cast<int>(prefix.size()) - body_length, 0);
        if (!spec_.left && !spec_.zero) repeat(' ', padding);
        put(prefix);
        if (!spec_.left && spec_.zero) repeat('0', padding);
        return spec_.left ? padding : 0;
    }

    void put(string_view piece) {
        if (piece.empty()) return;
        sink_(piece, context_);
        count_ += static_cast<int>(piece.size());
    }

    void put(char c) { put({&c, 1}); }

    void repeat(char c, int times) {
        while (times-- > 0) put(c);
    }

    PrintSink sink_;
    void* context_;
    va_list args_;
    int count_ = 0;
    Spec spec_;
};

int Formatter::parse_count(const char*& text) {
    if (*text == '*') {
        ++text;
        return std::clamp(va_arg(args_, int), -kMaxCount, kMaxCount);
    }
    int count = 0;
    while (*text >= '0' && *text <= '9') count = std::min(count * 10 + (*text++ - '0'), kMaxCount);
    return count;
}

const char* Formatter::parse(const char* text) {
    spec_ = {};
    for (; *text && strchr("-+ #0", *text); ++text) {
        spec_.left |= *text == '-';
        spec_.plus |= *text == '+';
        spec_.space |= *text == ' ';
        spec_.alternate |= *text == '#';
        spec_.zero |= *text == '0';
    }

    const int width = parse_count(text);
    spec_.left |= width < 0;
    spec_.width = std::abs(width);
    if (*text == '.') spec_.precision = parse_count(++text);

    for (;; ++text) {
        Length& length = spec_.length;
        switch (*text) {
        case 'h': length = length == Length::Short ? Length::Char : Length::Short; break;
        case 'l': length = length == Length::Long ? Length::LongLong : Length::Long; break;
        case 'j': length = kLengthOf<intmax_t>; break;
        case 'z': length = kLengthOf<size_t>; break;
        case 't': length = kLengthOf<ptrdiff_t>; break;
        case 'L': length = Length::LongDouble; break;
        default: spec_.conversion = *text; return *text ? text + 1 : text;
        }
    }
}

int64_t Formatter::take_signed() {
    switch (spec_.length) {
    case Length::Char: return static_cast<signed char>(va_arg(args_, int));
    case Length::Short: return static_cast<short>(va_arg(args_, int));
    case Length::Int: return va_arg(args_, int);
    case Length::Long: return va_arg(args_, long);
    default: return va_arg(args_, long long);
    }
}

uint64_t Formatter::take_unsigned() {
    switch (spec_.length) {
    case Length::Char: return static_cast<unsigned char>(va_arg(args_, unsigned));
    case Length::Short: return static_cast<unsigned short>(va_arg(args_, unsigned));
    case Length::Int: return va_arg(args_, unsigned);
    case Length::Long: return va_arg(args_, unsigned long);
    default: return va_arg(args_, unsigned long long);
    }
}

const char* Formatter::convert(const char* percent) {
    const char* end = parse(percent + 1);
    switch (spec_.conversion) {
    case 'd':
    case 'i': {
        const int64_t value = take_signed();
        const auto bits = static_cast<uint64_t>(value);
        put_integer(value < 0 ? -bits : bits, 10, spec_.sign(value < 0));
        break;
    }
    case 'u': put_integer(take_unsigned(), 10, ""); break;
    case 'o': put_integer(take_unsigned(), 8, ""); break;
    case 'x':
    case 'X': {
        const uint64_t value = take_unsigned();
        put_integer(value, 16, !spec_.alternate || !value ? "" : spec_.upper_case() ? "0X" : "0x");
        break;
    }
    case 'p': put_integer(reinterpret_cast<uintptr_t>(va_arg(args_, void*)), 16, "0x"); break;
    case 'c': {
        const auto c = static_cast<char>(va_arg(args_, int));
        put_text("", {&c, 1});
        break;
    }
    case 's': {
        const char* text = va_arg(args_, const char*);
        if (!text) text = "(null)";
        put_text("", {text, spec_.precision < 0 ? strlen(text) : strnlen(text, spec_.precision)});
        break;
    }
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
        put_float(spec_.length == Length::LongDouble
                      ? static_cast<double>(va_arg(args_, long double))
                      : va_arg(args_, double));
        break;
    case '%': put('%'); break;
    default: put({percent, end}); break;
    }
    return end;
}

void Formatter::put_text(string_view prefix, string_view text) {
    spec_.zero = false;
    const int trailing = open_field(prefix, static_cast<int>(text.size()));
    put(text);
    repeat(' ', trailing);
}

void Formatter::put_integer(uint64_t value, unsigned base, string_view prefix) {
    const char* alphabet = spec_.upper_case() ? "0123456789ABCDEF" : "0123456789abcdef";
    char buffer[22];  // 64 bits in octal
    char* first = std::end(buffer);
    // 64-bit division is a slow library call on the chip.
    for (; value > UINT32_MAX; value /= base) *--first = alphabet[value % base];
    for (auto low = static_cast<uint32_t>(value); low > 0; low /= base) {
        *--first = alphabet[low % base];
    }

    const int length = static_cast<int>(std::end(buffer) - first);
    const int zeros = std::max((spec_.precision < 0 ? 1 : spec_.precision) - length,
                               base == 8 && spec_.alternate ? 1 : 0);
    if (spec_.precision >= 0) spec_.zero = false;

    const int trailing = open_field(prefix, zeros + length);
    repeat('0', zeros);
    put({first, std::end(buffer)});
    repeat(' ', trailing);
}

void Formatter::put_float(double value) {
    const string_view sign = spec_.sign(std::signbit(value));
    if (std::isnan(value)) return put_text(sign, spec_.upper_case() ? "NAN" : "nan");
    if (std::isinf(value)) return put_text(sign, spec_.upper_case() ? "INF" : "inf");

    print::RoundedDigits digits(std::fabs(value));
    const int precision = spec_.precision < 0 ? 6 : spec_.precision;
    switch (spec_.conversion) {
    case 'f':
    case 'F':
        digits.round(digits.exponent() + 1 + precision);
        return put_decimal(digits, sign, false, precision);
    case 'e':
    case 'E': digits.round(1 + precision); return put_decimal(digits, sign, true, precision);
    }

    const int wanted = std::max(precision, 1);
    digits.round(wanted);
    const bool scientific = digits.exponent() < -4 || digits.exponent() >= wanted;
    const int shown = spec_.alternate ? wanted : digits.significant();
    const int decimals = shown - 1 - (scientific ? 0 : digits.exponent());
    put_decimal(digits, sign, scientific, std::max(decimals, 0));
}

void Formatter::put_decimal(print::RoundedDigits& digits, string_view sign, bool scientific,
                            int decimals) {
    const int exponent = digits.exponent();
    const int units = scientific ? exponent : 0;  // The power of the digit before the point.
    const int top = std::max(exponent, units);
    const bool point = decimals > 0 || spec_.alternate;
    const int magnitude = std::abs(exponent);
    const int suffix = !scientific ? 0 : magnitude >= 100 ? 5 : 4;

    const int trailing = open_field(sign, top - units + 1 + (point ? 1 : 0) + decimals + suffix);
    for (int power = top; power >= units - decimals; --power) {
        put(digits.at(power));
        if (power == units && point) put('.');
    }
    if (scientific) {
        put(spec_.upper_case() ? 'E' : 'e');
        put(exponent < 0 ? '-' : '+');
        for (int unit = magnitude >= 100 ? 100 : 10; unit > 0; unit /= 10) {
            put(static_cast<char>('0' + magnitude / unit % 10));
        }
    }
    repeat(' ', trailing);
}

}  // namespace

int print_format(PrintSink sink, void* context, const char* format, va_list args) {
    return Formatter(sink, context, args).run(format);
}

void print_into(std::string_view piece, void* room) {
    auto& [next, size] = *static_cast<PrintRoom*>(room);
    const size_t count = std::min(piece.size(), size);
    next = std::copy_n(piece.data(), count, next);
    size -= count;
}
