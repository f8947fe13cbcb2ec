/*
 * Splits text into lines that fit a width and measures them. Letters decodes UTF-8 and optional
 * colour marks one letter at a time, and a copy of it serves as a place in the text to return to.
 * LineBreaker::next first tries whole_line, which just adds up advances, and otherwise searches
 * while it remembers the last possible break. The measuring functions at the end run a LineBreaker
 * over a font and collect its widths.
 */
#include "lib/graphics/text/lines.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>

#include "lib/graphics/core/area.h"

namespace gfx {
namespace {

constexpr uint32_t kReplacement = 0xFFFD;

/// ASCII letters as a set of bits, tested without a search of a text.
constexpr std::array<uint32_t, 4> kBreaksAfter = [] {
    std::array<uint32_t, 4> set{};
    for (const char letter : std::string_view(" ,.;:-_)]}")) set[letter / 32] |= 1U << letter % 32;
    return set;
}();

constexpr bool allows_break_after(uint32_t letter) {
    // The test for ASCII comes first, as it keeps the index within the four words.
    return letter < 0x80 && kBreaksAfter[letter / 32] >> letter % 32 & 1;
}

}  // namespace

bool Letters::take(char expected) {
    if (!rest_.starts_with(expected)) return false;
    rest_.remove_prefix(1);
    return true;
}

// Called after the opening '#'. The word up to a space or line break is dropped along with one
// space, whether or not it is a colour: "#ff0000 red#" shows "red".
void Letters::read_color() {
    constexpr size_t kDigits = 6;
    const std::string_view word = rest_.substr(0, rest_.find_first_of(" \n"));
    uint32_t rgb = 0;
    if (word.size() == kDigits &&
        std::from_chars(word.begin(), word.end(), rgb, 16).ptr == word.end()) {
        color_ = lv_color_hex(rgb);
    }
    rest_.remove_prefix(word.size());
    take(' ');
    in_color_ = true;
}

uint32_t Letters::read_sequence(uint8_t lead) {
    // The lead byte's high 1 bits give the length: 0xE2 has three, so two bytes follow, and E2 82
    // AC becomes 0x20AC. A stray continuation byte gives 0 and is refused.
    const size_t more = std::countl_one(lead) - 1;
    if (more < 1 || more > 3 || more > rest_.size()) return kReplacement;
    uint32_t letter = lead & (0x3F >> more);
    for (size_t i = 0; i < more; ++i) {
        // Nothing after the lead byte has been taken yet, so the bytes that follow are read again
        // as letters of their own.
        if ((rest_[i] & 0xC0) != 0x80) return kReplacement;
        letter = letter << 6 | (rest_[i] & 0x3F);
    }
    rest_.remove_prefix(more);
    // An overlong form such as C0 80 would otherwise come out as 0, which callers take for the end
    // of the text.
    return letter < 0x80 ? kReplacement : letter;
}

uint32_t Letters::next() {
    // Loops because a colour mark yields no letter and another may follow it directly. Outside a
    // colour, "##" stands for one '#'.
    while (recolor_ && take('#')) {
        if (in_color_) {
            in_color_ = false;
            color_.reset();
        } else if (take('#')) {
            return '#';
        } else {
            read_color();
        }
    }
    if (rest_.empty()) return 0;
    const auto byte = uint8_t(rest_.front());
    rest_.remove_prefix(1);
    if (byte != '\r') return byte < 0x80 ? byte : read_sequence(byte);
    take('\n');
    return '\n';
}

LineBreaker::LineBreaker(std::string_view text, const BinaryFont& font, int32_t letter_space,
                         int32_t max_width, lv_text_flag_t flags)
    : text_(text, flags & LV_TEXT_FLAG_RECOLOR),
      font_(font),
      letter_space_(letter_space),
      max_width_(flags & LV_TEXT_FLAG_EXPAND ? LV_COORD_MAX : max_width) {}

Line LineBreaker::extended(Line line, uint32_t letter, const Letters& text) const {
    const int32_t advance = font_.advance(letter, font_.kerns() ? text.peek() : 0);
    // Spacing goes between letters that have width: advances of 8 and 9 with a spacing of 2 make
    // 19.
    if (advance > 0) line.width += advance + (line.width > 0 ? letter_space_ : 0);
    line.width = std::min(line.width, kMaxExtent);
    ++line.letter_count;
    return line;
}

void LineBreaker::skip_spaces_at_wrap() {
    while (text_.peek() == ' ') text_.next();
    // Set before the line break is taken, so a text that ends in one still gets its last, empty
    // line.
    at_end_ = text_.peek() == 0;
    if (text_.peek() == '\n') text_.next();
}

Line LineBreaker::next() {
    // Negative spacing can make a line narrower again, so whole_line could give up too early.
    if (letter_space_ >= 0) {
        if (const std::optional<Line> whole = whole_line()) return *whole;
    }
    Line line{text_};
    Line inked = line;  // Without the spaces at its end.
    Line at_break = line;
    Letters after_break = text_;
    for (;;) {
        const Letters before = text_;
        const uint32_t letter = text_.next();
        if (letter == 0 || letter == '\n') {
            at_end_ = letter == 0;
            return line;
        }
        const Line longer = extended(line, letter, text_);
        // A line keeps at least one letter however narrow the width, so the text always moves on.
        if (longer.width > max_width_ && line.letter_count > 0) {
            // If 'd' overflows in "ab cd", the line is "ab" and the next starts at "cd". If a
            // space overflows, the word before it fitted and the line ends there.
            const bool inside_word = letter != ' ' && at_break.letter_count > 0;
            text_ = inside_word ? after_break : before;
            wrapped_ = true;
            skip_spaces_at_wrap();
            return inside_word ? at_break : inked;
        }
        line = longer;
        if (letter != ' ') inked = line;
        if (max_width_ < kMaxExtent && allows_break_after(letter)) {
            at_break = inked;
            after_break = text_;
        }
    }
}

// With no spacing below zero a line only grows, letter by letter: one that fits whole is the line
// that the search for a break would find, which keeps no places to go back to.
std::optional<Line> LineBreaker::whole_line() {
    Letters ahead = text_;
    int32_t width = 0;
    uint32_t count = 0;
    for (;;) {
        const uint32_t letter = ahead.next();
        if (letter == 0 || letter == '\n') {
            const Line line{text_, count, width};
            // text_ moves only on success; when the line is too wide, next() searches from the
            // same start.
            text_ = ahead;
            at_end_ = letter == 0;
            return line;
        }
        const int32_t advance = font_.advance(letter, font_.kerns() ? ahead.peek() : 0);
        if (advance > 0) width += advance + (width > 0 ? letter_space_ : 0);
        width = std::min(width, kMaxExtent);
        ++count;
        if (width > max_width_) return std::nullopt;
    }
}

// Works on a copy of the line's text, so the breaker keeps its place. If not even the first letter
// fits, the result is empty.
Line LineBreaker::shorten(const Line& whole, int32_t width) const {
    Letters text = whole.text;
    Line line{text};
    Line inked = line;
    for (uint32_t letter = text.next(); letter != 0 && letter != '\n'; letter = text.next()) {
        line = extended(line, letter, text);
        if (line.width > width) break;
        if (letter != ' ') inked = line;
    }
    return inked;
}

}  // namespace gfx

gfx::TextSize gfx::measure_text(const char* text, const lv_font_t* font, int32_t letter_space,
                                int32_t line_space, int32_t max_width, lv_text_flag_t flags) {
    const BinaryFont glyphs(*font);
    // Starts one spacing below zero, as each line adds one: three lines of 20 with 4 between them
    // make -4 + 72 = 68.
    lv_point_t size{0, -line_space};
    LineBreaker lines(text, glyphs, letter_space, max_width, flags);
    while (!lines.at_end()) {
        size.x = std::max(size.x, lines.next().width);
        size.y = std::min(size.y + font->line_height + line_space, kMaxExtent);
    }
    return {size, lines.wrapped()};
}

void lv_text_get_size(lv_point_t* size, const char* text, const lv_font_t* font,
                      int32_t letter_space, int32_t line_space, int32_t max_width,
                      lv_text_flag_t flags) {
    *size = gfx::measure_text(text, font, letter_space, line_space, max_width, flags).size;
}

int32_t lv_text_get_width(const char* text, uint32_t length, const lv_font_t* font,
                          int32_t letter_space) {
    const gfx::BinaryFont glyphs(*font);
    // The flag lifts the limit, so the width of 0 has no effect. Only the text up to the first
    // line break is measured, and '#' counts as a letter.
    return gfx::LineBreaker({text, length}, glyphs, letter_space, 0, LV_TEXT_FLAG_EXPAND)
        .next()
        .width;
}
