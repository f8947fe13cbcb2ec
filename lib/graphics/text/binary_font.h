/// The binary font layout: the tables "head", "cmap", "loca", "glyf" and, optionally, "kern", each
/// starting with its size and its name. Numbers are little-endian; glyphs are big-endian bit
/// streams.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "lib/graphics/api/font.h"
#include "lib/graphics/core/words.h"

namespace gfx {

/// One table. Reads beyond it give 0, so no offset in a file can lead out of it.
class Table {
public:
    Table() = default;
    Table(const uint8_t* data, uint32_t size) : data_(data), size_(size) {}

    /// Inline: a glyph's bits are read through it one byte at a time.
    [[gnu::always_inline]] uint32_t u8(uint32_t at) const { return at < size_ ? data_[at] : 0; }
    /// A read that lies whole within the table, as almost every one does, is one load.
    [[gnu::always_inline]] uint32_t u16(uint32_t at) const {
        static_assert(std::endian::native == std::endian::little);
        if (at < size_ && size_ - at >= sizeof(uint16_t)) {
            uint16_t half;
            memcpy(&half, data_ + at, sizeof(half));  // one load, at any address
            return half;
        }
        return u8(at) | u8(at + 1) << 8;
    }
    [[gnu::always_inline]] uint32_t u32(uint32_t at) const {
        if (at < size_ && size_ - at >= sizeof(uint32_t)) return word_at(data_ + at);
        return u32_at_end(at);
    }
    uint32_t size() const { return size_; }

private:
    /// Of a read that reaches beyond the table: its bytes within it, and 0 for the rest.
    uint32_t u32_at_end(uint32_t at) const;

    const uint8_t* data_ = nullptr;
    uint32_t size_ = 0;
};

class BitReader {
public:
    BitReader() = default;
    BitReader(const Table& table, uint32_t offset) : table_(table), next_(offset) {}

    /// Up to 16 bits.
    [[gnu::always_inline]] uint32_t take(uint32_t count) {
        for (; held_ < count; held_ += 8) bits_ = bits_ << 8 | table_.u8(next_++);
        held_ -= count;
        return bits_ >> held_ & ((1U << count) - 1);
    }

    /// `count` bits, each as a byte of 255 or 0 in `out`: a glyph of one bit a pixel.
    void expand(uint32_t count, uint8_t* out);

    [[gnu::always_inline]] int32_t take_signed(uint32_t count) {
        const auto sign = int32_t(1U << count >> 1);
        return (int32_t(take(count)) ^ sign) - sign;
    }

    /// Where it stands, in bits from the table's start, and a reader that stands there.
    uint32_t position() const { return next_ * 8 - held_; }
    static BitReader at(const Table& table, uint32_t position) {
        BitReader reader(table, position / 8);
        if (position % 8 != 0) {
            reader.bits_ = table.u8(reader.next_++);
            reader.held_ = 8 - position % 8;
        }
        return reader;
    }

    uint64_t bits_left() const { return uint64_t(table_.size() - next_) * 8 + held_; }
    bool overran() const { return next_ > table_.size(); }

private:
    Table table_;
    uint32_t next_ = 0;
    uint32_t bits_ = 0;
    uint32_t held_ = 0;
};

struct Glyph {
    int32_t advance;
    int32_t x, y;  ///< Of the bottom left corner, from the pen on the base line; y counts up.
    int32_t width, height;
    bool missing;  ///< An empty box stands in for it.
    BitReader pixels;
};

class BinaryFont {
public:
    /// A letter's glyph as its lookup found it, before kerning.
    struct Found {
        uint32_t letter;
        uint32_t id;  ///< 0 for a glyph that stands as it is, without kerning or rounding.
        int32_t advance;
        uint32_t pixels;  ///< The bit of "glyf" where its pixels start.
        int16_t x, y;
        uint16_t width, height;
        bool missing;
    };
    /// Room for the last glyphs looked up, each in the place that its letter's lowest bits give it:
    /// a text that is drawn asks for its letters again as its lines are drawn after they were
    /// broken. Some 450 bytes, so it stands on the render thread's stack, not on the paths that
    /// measure text on every thread that lays out a screen.
    using Memory = std::array<Found, 16>;

    /// With `memory`, which must outlive it, it remembers what it looked up.
    explicit BinaryFont(const lv_font_t& font, Memory* memory = nullptr);

    /// Checks what the constructor relies on, and that the tables agree with each other.
    static bool is_valid(std::span<const uint8_t> file);

    Glyph glyph(uint32_t letter, uint32_t next) const;
    /// glyph(letter, next).advance. A font that only measures reads no more of the glyph.
    int32_t advance(uint32_t letter, uint32_t next) const;
    bool kerns() const { return kern_.size() > 0; }

private:
    friend class GlyphRows;

    /// Where the glyphs' offsets start in "loca", after its size, name and count.
    static constexpr uint32_t kLocaEntries = 12;

    Glyph remembered_glyph(uint32_t letter, uint32_t next) const;
    /// A found glyph's advance, in sixteenths, kerned before `next` and made whole pixels.
    [[gnu::always_inline]] inline int32_t settled_advance(int32_t advance, uint32_t id,
                                                          uint32_t next) const;
    void look_up(uint32_t letter, Found& found) const;
    /// The empty box that stands in for a letter that the font lacks, or nothing if it is not
    /// drawn; its advance is whole pixels.
    Glyph stand_in(uint32_t letter) const;

    bool has_valid_map() const;
    bool has_valid_glyphs() const;
    uint32_t glyph_count() const { return glyph_count_; }
    /// Inline for a letter of the first range, when that is dense, as a font's ASCII letters are:
    /// its id follows from the letter alone.
    [[gnu::always_inline]] uint32_t glyph_id(uint32_t letter) const {
        const uint32_t index = letter - dense_first_letter_;
        if (index >= dense_length_) return searched_glyph_id(letter);
        const uint32_t id = dense_first_id_ + index;
        return id < glyph_count_ ? id : 0;
    }
    uint32_t searched_glyph_id(uint32_t letter) const;
    /// Where the glyph's bits start in "glyf".
    [[gnu::always_inline]] uint32_t glyph_offset(uint32_t id) const {
        return wide_offsets_ ? loca_.u32(kLocaEntries + 4 * id) : loca_.u16(kLocaEntries + 2 * id);
    }
    /// Its advance is in sixteenths of a pixel.
    Glyph read_glyph(uint32_t id) const;
    /// The glyph's advance in sixteenths, and where the reader stands after it.
    [[gnu::always_inline]] inline int32_t read_advance(BitReader& bits) const;
    int32_t kerning(uint32_t left, uint32_t right) const;

    Table head_, cmap_, loca_, glyf_, kern_;
    int32_t line_height_, base_line_;
    // What each glyph's lookup reads of "head", "cmap" and "loca", read once.
    uint32_t glyph_count_ = 0;
    uint32_t ranges_end_ = 0;          ///< Where the map's ranges end in "cmap".
    uint32_t dense_first_letter_ = 0;  ///< Of the first range, if it is dense.
    uint16_t dense_length_ = 0, dense_first_id_ = 0;
    uint16_t default_advance_ = 0;
    uint8_t advance_bits_ = 0, position_bits_ = 0, size_bits_ = 0;
    uint8_t depth_ = 0, compression_ = 0;  ///< Of the glyphs' pixels.
    bool wide_offsets_ = false, fractional_advance_ = false;
    Memory* memory_;
    /// Which places of `memory_` hold a glyph: none to begin with, so that it needs no clearing.
    mutable uint16_t remembering_ = 0;
};

/// Unpacks a glyph, row by row from the top.
class GlyphRows {
public:
    static constexpr int32_t kMaxWidth = 255;

    GlyphRows(const BinaryFont& font, const Glyph& glyph);

    /// The coverage of each pixel, valid until the next call.
    const uint8_t* next() {
        next(coverage_.data());
        return coverage_.data();
    }
    /// Writes the next `count` rows' coverage of each pixel, the glyph's width of them in each
    /// row, to `rows`, one row after the other.
    void next(uint8_t* rows, int32_t count = 1);

private:
    enum class Run : uint8_t { Start, Literal, Repeating, Counted };

    void next_row(uint8_t* coverage);
    uint8_t next_compressed();

    Glyph glyph_;
    uint32_t depth_;
    uint32_t compression_;
    int32_t row_ = 0;
    Run run_ = Run::Start;
    uint8_t value_ = 0;
    uint8_t count_ = 0;
    std::array<uint8_t, kMaxWidth> above_;
    std::array<uint8_t, kMaxWidth> coverage_;
};

}  // namespace gfx
