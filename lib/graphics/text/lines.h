/// From UTF-8 to letters, and from letters to lines.
#pragma once

#include <optional>
#include <string_view>

#include "lib/graphics/api/color.h"
#include "lib/graphics/text/binary_font.h"

namespace gfx {

/// A position in a text. Copy it to come back.
class Letters {
public:
    Letters(std::string_view text, bool recolor) : rest_(text), recolor_(recolor) {}

    /// 0 at the end; U+FFFD for each byte that is not UTF-8; one newline for CR LF.
    uint32_t next();
    uint32_t peek() const { return Letters(*this).next(); }
    /// The inline colour of the letter read last.
    std::optional<lv_color_t> color() const { return color_; }
    /// The first byte not read yet.
    const char* position() const { return rest_.data(); }

private:
    bool take(char expected);
    void read_color();
    uint32_t read_sequence(uint8_t lead);

    std::string_view rest_;
    std::optional<lv_color_t> color_;
    bool recolor_;
    bool in_color_ = false;
};

struct Line {
    Letters text;
    uint32_t letter_count = 0;
    int32_t width = 0;
};

/// Breaks at newlines, after spaces and punctuation, and inside a word that is longer than a line.
/// Even an empty text has one line.
class LineBreaker {
public:
    LineBreaker(std::string_view text, const BinaryFont& font, int32_t letter_space,
                int32_t max_width, lv_text_flag_t flags);

    bool at_end() const { return at_end_; }
    /// Whether a line so far ended because the next letter would not fit.
    bool wrapped() const { return wrapped_; }
    Line next();
    /// As many letters from the line's start as fit `width`, whole words or not.
    Line shorten(const Line& line, int32_t width) const;

private:
    /// `line` with one more letter, which `text` has just given.
    Line extended(Line line, uint32_t letter, const Letters& text) const;
    void skip_spaces_at_wrap();
    /// The next line if it fits the room whole, without a break, and nothing otherwise.
    std::optional<Line> whole_line();

    Letters text_;
    const BinaryFont& font_;
    int32_t letter_space_;
    int32_t max_width_;
    bool at_end_ = false;
    bool wrapped_ = false;
};

/// lv_text_get_size(), which also says whether a line was broken for the width. A text that needed
/// no break has the same size at any width from its own up.
struct TextSize {
    lv_point_t size;
    bool wrapped;
};
TextSize measure_text(const char* text, const lv_font_t* font, int32_t letter_space,
                      int32_t line_space, int32_t max_width, lv_text_flag_t flags);

}  // namespace gfx
