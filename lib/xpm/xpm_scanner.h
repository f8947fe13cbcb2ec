#pragma once

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

namespace xpm_text {

/// A read position in the text. Only `line_break` leaves the current line.
class Scanner {
public:
    explicit Scanner(std::string_view text) : rest_(text) {}

    bool at_end() const { return rest_.empty(); }

    /// Where the position is, counted back from the end of the text.
    size_t remaining() const { return rest_.size(); }

    bool line_break() {
        const size_t length = rest_.starts_with('\n') ? 1 : rest_.starts_with("\r\n") ? 2 : 0;
        return !take(length).empty();
    }

    /// Empty at the end of the line.
    std::string_view token() {
        skip_blanks();
        return take(rest_.find_first_of(kTokenEnds));
    }

    /// The next `count` characters, blanks included; fewer when the line ends first.
    std::string_view characters(size_t count) {
        return take(std::min(count, rest_.substr(0, count).find('\n')));
    }

    /// Plain decimal digits. A number too large for the type reads as 0.
    std::optional<unsigned> number() {
        skip_blanks();
        const std::string_view digits = take(rest_.find_first_not_of("0123456789"));
        if (digits.empty()) return std::nullopt;
        unsigned value = 0;
        std::from_chars(digits.begin(), digits.end(), value);
        return value;
    }

private:
    static constexpr std::string_view kTokenEnds = "\n \t\v\f\r";
    static constexpr std::string_view kBlanks = kTokenEnds.substr(1);

    void skip_blanks() { take(rest_.find_first_not_of(kBlanks)); }

    std::string_view take(size_t count) {
        const std::string_view taken = rest_.substr(0, count);
        rest_.remove_prefix(taken.size());
        return taken;
    }

    std::string_view rest_;
};

}  // namespace xpm_text
