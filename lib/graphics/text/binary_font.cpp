/*
 * Reads glyphs, advances and kerning out of a binary font's tables and unpacks pixels into bytes
 * of coverage. BinaryFont::is_valid checks a file's structure; the constructor then takes the
 * tables one after another by their sizes and copies the header values that lookups need. A letter
 * leads through "cmap" to an id, the id through "loca" to an offset, and the offset to a bit
 * stream in "glyf" that holds the measurements first and the pixels after them. GlyphRows carries
 * on with that same bit reader, so its rows come strictly from the top down.
 */
#include "lib/graphics/text/binary_font.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "lib/graphics/core/words.h"
#include "lib/graphics/extensions.h"

namespace gfx {
namespace {

constexpr uint32_t kTableHeaderSize = 8;
constexpr std::array kTableNames = {"head", "cmap", "loca", "glyf", "kern"};
constexpr uint32_t kRequiredTables = 4;

// Byte offsets from the start of "head", whose first eight bytes are its size and name.
enum Head : uint32_t {
    kTablesAfterHead = 12,
    kDefaultAdvance = 30,
    kKerningScale = 32,
    kWideOffsets = 34,
    kWideIds = 35,
    kFractionalAdvance = 36,
    kDepth = 37,
    kPositionBits = 38,
    kSizeBits = 39,
    kAdvanceBits = 40,
    kCompression = 41,
    kSubpixels = 42,
    kHeadSize = 44,
};

enum Compression : uint32_t { kRaw, kRunsOfRowDifferences, kRuns };

/// "cmap" and "loca" are both a count and that many entries.
constexpr uint32_t kCount = 8;
constexpr uint32_t kEntries = 12;

// Byte offsets within one 16-byte range record of "cmap"; record n starts at kEntries + 16 * n.
enum Range : uint32_t {
    kRangeData = 0,
    kRangeFirstLetter = 4,
    kRangeLength = 8,
    kRangeFirstId = 10,
    kRangeEntryCount = 12,
    kRangeFormat = 14,
    kRangeSize = 16,
};

// The values are those stored in the file, and kEntrySizes in has_valid_map is indexed by them, so
// the order must stay.
enum RangeFormat : uint32_t { kDenseWithIds, kSparseWithIds, kDense, kSparse };

constexpr uint32_t kKernFormat = 8;
constexpr uint32_t kKernCount = 12;
constexpr uint32_t kKernData = 16;
constexpr uint32_t kKernPairs = 0;
constexpr uint32_t kKernClasses = 3;

constexpr int32_t kMaxLineHeight = 1024;

// Binary search over keys in rising order. The part still to be searched is [low, high), so a
// count of 0 ends at once with nothing found.
template <typename KeyAt>
std::optional<uint32_t> find_sorted(uint32_t count, uint32_t key, KeyAt key_at) {
    for (uint32_t low = 0, high = count; low < high;) {
        const uint32_t middle = low + (high - low) / 2;
        const uint32_t found = key_at(middle);
        if (found == key) return middle;
        if (found < key) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return std::nullopt;
}

/// The offset of a letter's id from the first id of its range.
std::optional<uint32_t> id_in_range(const Table& cmap, uint32_t range, uint32_t index) {
    const uint32_t format = cmap.u8(range + kRangeFormat);
    if (format == kDense) return index;
    const uint32_t data = cmap.u32(range + kRangeData);
    if (format == kDenseWithIds) {
        // A gap in the range is stored like the range's first letter.
        const uint32_t offset = cmap.u8(data + index);
        // So an offset of 0 means a gap, except at index 0, where it is the first letter itself.
        return offset > 0 || index == 0 ? std::optional(offset) : std::nullopt;
    }
    const uint32_t count = cmap.u16(range + kRangeEntryCount);
    const auto entry =
        find_sorted(count, index, [&](uint32_t i) { return cmap.u16(data + 2 * i); });
    // A kSparse range stores its letters alone: the position in the sorted list is already the
    // offset.
    if (!entry || format == kSparse) return entry;
    // The ids come after the whole list of letters, two bytes each: with 5 letters, the id of
    // entry 2 is at data + 2 * (5 + 2) = data + 14.
    return cmap.u16(data + 2 * (count + *entry));
}

bool has_valid_tables(std::span<const uint8_t> file) {
    const Table whole(file.data(), file.size());
    const uint32_t count = whole.u16(kTablesAfterHead) + 1;
    if (count < kRequiredTables || count > kTableNames.size()) return false;
    uint32_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t size = whole.u32(at);
        // Each size is held against what is left of the file, so `at` never passes its end and the
        // subtraction cannot wrap. The minimum size also puts the four bytes of the name, compared
        // next, inside the file.
        if (size < (i == 0 ? kHeadSize : kTableHeaderSize) || size > file.size() - at) return false;
        if (memcmp(&file[at + 4], kTableNames[i], 4) != 0) return false;
        at += size;
    }
    return true;
}

// Field widths stop at 16 bits because BitReader::take gives no more at once. A depth of 0 must
// not pass, as next_row divides by (1 << depth) - 1.
bool has_valid_head(const Table& head) {
    const uint32_t depth = head.u8(kDepth);
    return ((depth >= 1 && depth <= 4) || depth == 8) && head.u8(kPositionBits) <= 16 &&
           head.u8(kSizeBits) <= 16 && head.u8(kAdvanceBits) <= 16 &&
           head.u8(kCompression) <= kRuns && head.u8(kSubpixels) == 0;
}

}  // namespace

uint32_t Table::u32_at_end(uint32_t at) const {
    // With only the bytes 0x11 0x22 0x33 left, the halves are 0x2211 and 0x0033, which make
    // 0x00332211.
    return u16(at) | u16(at + 2) << 16;
}

namespace {

/// The table that starts at `next`, whose first word is its size, and `next` moved past it.
[[gnu::always_inline]] inline Table take_table(const uint8_t*& next) {
    // The size word is used as it stands, so has_valid_tables must have accepted the file before.
    const Table table(next, word_at(next));
    next += table.size();
    return table;
}

}  // namespace

// A font is made for each text measured or drawn, so it reads what its lookups need once.
BinaryFont::BinaryFont(const lv_font_t& font, Memory* memory)
    : line_height_(font.line_height), base_line_(font.base_line), memory_(memory) {
    // Without data the tables stay empty and the glyph count 0: each letter gets id 0, and
    // stand_in gives it an empty glyph.
    if (!font.data) return;
    const uint8_t* next = font.data;
    head_ = take_table(next);
    cmap_ = take_table(next);
    loca_ = take_table(next);
    glyf_ = take_table(next);
    // The header counts the tables after "head", so 4 means that "kern" follows "glyf". With 3,
    // kern_ stays empty and kerns() is false.
    if (head_.u16(kTablesAfterHead) == kRequiredTables) kern_ = take_table(next);
    glyph_count_ = loca_.u32(kCount);
    const uint32_t ranges = cmap_.u32(kCount);
    ranges_end_ = kEntries + ranges * kRangeSize;
    // Lets glyph_id answer for the first range without a search. If that range is not kDense,
    // dense_length_ stays 0 and each letter goes to searched_glyph_id.
    if (ranges_end_ > kEntries && cmap_.u8(kEntries + kRangeFormat) == kDense) {
        dense_first_letter_ = cmap_.u32(kEntries + kRangeFirstLetter);
        dense_length_ = uint16_t(cmap_.u16(kEntries + kRangeLength));
        dense_first_id_ = uint16_t(cmap_.u16(kEntries + kRangeFirstId));
    }
    default_advance_ = uint16_t(head_.u16(kDefaultAdvance));
    advance_bits_ = uint8_t(head_.u8(kAdvanceBits));
    position_bits_ = uint8_t(head_.u8(kPositionBits));
    size_bits_ = uint8_t(head_.u8(kSizeBits));
    depth_ = uint8_t(head_.u8(kDepth));
    compression_ = uint8_t(head_.u8(kCompression));
    wide_offsets_ = head_.u8(kWideOffsets) != 0;
    fractional_advance_ = head_.u8(kFractionalAdvance) != 0;
}

bool BinaryFont::is_valid(std::span<const uint8_t> file) {
    if (!has_valid_tables(file)) return false;
    // The constructor may run before the map and glyphs are checked: it moves its pointer by table
    // sizes alone, which have just been checked, and Table bounds its other reads.
    const BinaryFont font(lv_binfont_view(file.data()));
    return font.line_height_ > 0 && font.line_height_ <= kMaxLineHeight &&
           has_valid_head(font.head_) && font.has_valid_map() && font.has_valid_glyphs();
}

bool BinaryFont::has_valid_map() const {
    const uint32_t count = cmap_.u32(kCount);
    // Multiplied in 64 bits: a count of 0x10000000 times 16 would wrap to 0 in 32. Once this
    // holds, the 32-bit products below cannot wrap.
    if (kEntries + uint64_t(count) * kRangeSize > cmap_.size()) return false;
    for (uint32_t range = kEntries; range < kEntries + count * kRangeSize; range += kRangeSize) {
        // Bytes for each entry, by RangeFormat: an id offset; a letter and an id offset; nothing;
        // a letter. Five entries of kSparseWithIds thus take 20 bytes.
        constexpr uint32_t kEntrySizes[] = {1, 4, 0, 2};
        const uint32_t format = cmap_.u8(range + kRangeFormat);
        if (format > kSparse) return false;
        const uint64_t size = kEntrySizes[format] * cmap_.u16(range + kRangeEntryCount);
        if (cmap_.u32(range + kRangeData) + size > cmap_.size()) return false;
    }
    return true;
}

bool BinaryFont::has_valid_glyphs() const {
    const uint64_t offset_size = head_.u8(kWideOffsets) ? 4 : 2;
    if (kEntries + glyph_count() * offset_size > loca_.size()) return false;
    // Only raw pixels have a size known beforehand: 10 by 12 at depth 4 need 480 bits. For
    // compressed glyphs the depth of 0 lets the size test below pass, so just their measurements
    // are checked.
    const uint32_t depth = head_.u8(kCompression) == kRaw ? head_.u8(kDepth) : 0;
    // Id 0 is the answer for a letter that was not found and is not read as a glyph, so the check
    // starts at 1.
    for (uint32_t id = 1; id < glyph_count(); ++id) {
        const Glyph glyph = read_glyph(id);
        // The order matters: bits_left() would wrap for a reader past the table's end, and width *
        // height could overflow if the two were not limited first.
        if (glyph.pixels.overran() || std::max(glyph.width, glyph.height) > GlyphRows::kMaxWidth ||
            uint32_t(glyph.width * glyph.height) * depth > glyph.pixels.bits_left()) {
            return false;
        }
    }
    return true;
}

uint32_t BinaryFont::searched_glyph_id(uint32_t letter) const {
    for (uint32_t range = kEntries; range < ranges_end_; range += kRangeSize) {
        // Unsigned on purpose: a letter before the range wraps to a huge index and fails the
        // length test. Letter 0x10 in a range from 0x20 gives 0xFFFFFFF0.
        const uint32_t index = letter - cmap_.u32(range + kRangeFirstLetter);
        if (index >= cmap_.u16(range + kRangeLength)) continue;
        // A gap in this range does not end the search, as a later range may still hold the letter.
        if (const std::optional<uint32_t> offset = id_in_range(cmap_, range, index)) {
            const uint32_t id = cmap_.u16(range + kRangeFirstId) + *offset;
            return id < glyph_count() ? id : 0;
        }
    }
    return 0;
}

inline int32_t BinaryFont::read_advance(BitReader& bits) const {
    // With no bits for the advance, the stream starts at the position and all glyphs share the
    // default.
    const uint32_t advance = advance_bits_ ? bits.take(advance_bits_) : default_advance_;
    // Both kinds leave here in sixteenths of a pixel: a whole advance of 9 becomes 144.
    return int32_t(fractional_advance_ ? advance : advance * 16);
}

Glyph BinaryFont::read_glyph(uint32_t id) const {
    BitReader bits(glyf_, glyph_offset(id));
    // Field by field: an initialiser would clear the whole glyph first, on every lookup.
    Glyph glyph;
    // These reads follow the order of the fields in the stream and cannot be rearranged. The
    // reader then stands at the first pixel, which is why it is kept as `pixels`.
    glyph.advance = read_advance(bits);
    glyph.x = bits.take_signed(position_bits_);
    glyph.y = bits.take_signed(position_bits_);
    glyph.width = int32_t(bits.take(size_bits_));
    glyph.height = int32_t(bits.take(size_bits_));
    glyph.missing = false;
    glyph.pixels = bits;
    return glyph;
}

int32_t BinaryFont::kerning(uint32_t left, uint32_t right) const {
    uint32_t value_at;
    if (kern_.u8(kKernFormat) == kKernPairs) {
        const uint32_t count = kern_.u32(kKernCount);
        const bool wide = head_.u8(kWideIds);
        // Pairs are sorted by left id, then right: ids 5 and 7 give the key 0x00050007. Narrow
        // pairs store a byte for each id but are widened to the same form of key.
        const auto pair = find_sorted(count, left << 16 | right, [&](uint32_t i) {
            return wide ? kern_.u16(kKernData + 4 * i) << 16 | kern_.u16(kKernData + 4 * i + 2)
                        : kern_.u8(kKernData + 2 * i) << 16 | kern_.u8(kKernData + 2 * i + 1);
        });
        if (!pair) return 0;
        // The values, a byte each, follow all the pairs: with 10 wide pairs, that of pair 3 is at
        // 16 + 40 + 3 = 59.
        value_at = kKernData + count * (wide ? 4 : 2) + *pair;
    } else if (kern_.u8(kKernFormat) == kKernClasses) {
        // One byte of class for each left id, then one for each right id, then the values in rows
        // by left class. Class 0 means no kerning, so rows and columns count from 1. With 100 ids
        // and 8 columns, row 3 and column 2 lead to 16 + 200 + 16 + 1 = 233.
        const uint32_t ids = kern_.u16(kKernCount);
        const uint32_t row = kern_.u8(kKernData + left);
        const uint32_t column = kern_.u8(kKernData + ids + right);
        if (row == 0 || column == 0) return 0;
        value_at = kKernData + 2 * ids + (row - 1) * kern_.u8(kKernCount + 3) + column - 1;
    } else {
        return 0;
    }
    // The value is signed and the scale is in sixteenths: -8 with a scale of 32 gives -256 >> 4 =
    // -16, one pixel closer in the units of read_advance.
    return int8_t(kern_.u8(value_at)) * int32_t(head_.u16(kKerningScale)) >> 4;
}

Glyph BinaryFont::stand_in(uint32_t letter) const {
    Glyph glyph{};
    // A tab counts as invisible too, so in a font without a space it takes up no width.
    const bool invisible = letter < ' ' || (letter >= 0x200B && letter <= 0x200F) ||
                           (letter >= 0xFE00 && letter <= 0xFEFF);
    if (invisible || head_.size() == 0) return glyph;
    // A line height of 20 with a base line of 4 gives a box 15 high, 8 wide and an advance of 9.
    // The limits keep it hollow, and at most 33 wide, which fits the buffers of GlyphRows.
    glyph.height = std::clamp<int32_t>(line_height_ - base_line_ - 1, 3, 64);
    glyph.width = std::max<int32_t>(3, glyph.height / 2 + 1);
    glyph.advance = glyph.width + 1;
    glyph.missing = true;
    return glyph;
}

inline int32_t BinaryFont::settled_advance(int32_t advance, uint32_t id, uint32_t next) const {
    // A `next` of 0 means that no letter follows. Kerning is added before rounding, so that its
    // fractions count.
    if (next != 0 && kerns()) advance += kerning(id, glyph_id(next));
    // Rounds to the nearest pixel: 135 sixteenths become 8 and 136 become 9. The lower limit keeps
    // strong kerning from moving the pen backwards.
    return std::clamp<int32_t>((advance + 8) >> 4, 0, kMaxLineHeight);
}

// Fills in each field in place, as a miss costs this on top of the lookup.
void BinaryFont::look_up(uint32_t letter, Found& found) const {
    const bool is_tab = letter == '\t';
    const uint32_t id = glyph_id(is_tab ? ' ' : letter);
    found.letter = letter;
    found.id = id;
    // The advance is in whole pixels here but in sixteenths below; remembered_glyph tells the two
    // apart by the id of 0.
    if (id == 0) {
        const Glyph glyph = stand_in(letter);
        found.advance = glyph.advance;
        found.pixels = 0;
        found.x = found.y = 0;
        found.width = uint16_t(glyph.width);
        found.height = uint16_t(glyph.height);
        found.missing = glyph.missing;
        return;
    }
    const Glyph glyph = read_glyph(id);
    // A tab is two spaces wide, doubled while still in sixteenths so that rounding comes last.
    found.advance = is_tab ? glyph.advance * 2 : glyph.advance;
    found.pixels = glyph.pixels.position();
    found.x = int16_t(glyph.x);
    found.y = int16_t(glyph.y);
    found.width = uint16_t(glyph.width);
    found.height = uint16_t(glyph.height);
    found.missing = false;
}

Glyph BinaryFont::remembered_glyph(uint32_t letter, uint32_t next) const {
    // remembering_ has one bit for each place.
    static_assert(std::tuple_size_v<Memory> <= 16);
    // Letters 16 apart share a place and push each other out: 'A' (65) and 'Q' (81) both go to
    // place 1.
    const uint32_t at = letter % memory_->size();
    Found& found = (*memory_)[at];
    // The bit is tested first, as a place that was never filled holds no meaningful letter.
    if (!(remembering_ >> at & 1) || found.letter != letter) {
        look_up(letter, found);
        remembering_ |= uint16_t(1U << at);
    }
    Glyph glyph;
    glyph.advance = found.advance;
    glyph.x = found.x;
    glyph.y = found.y;
    glyph.width = found.width;
    glyph.height = found.height;
    glyph.missing = found.missing;
    if (found.id == 0) return glyph;
    glyph.pixels = BitReader::at(glyf_, found.pixels);
    // Settled on each call and not remembered, because kerning depends on the letter that follows.
    glyph.advance = settled_advance(glyph.advance, found.id, next);
    return glyph;
}

Glyph BinaryFont::glyph(uint32_t letter, uint32_t next) const {
    if (memory_) return remembered_glyph(letter, next);
    // A font that only measures looks each letter up as it always did.
    const bool is_tab = letter == '\t';
    const uint32_t id = glyph_id(is_tab ? ' ' : letter);
    if (id == 0) return stand_in(letter);
    Glyph glyph = read_glyph(id);
    if (is_tab) glyph.advance *= 2;
    glyph.advance = settled_advance(glyph.advance, id, next);
    return glyph;
}

// Measuring a text asks each letter for its advance alone, which leads its glyph's fields.
int32_t BinaryFont::advance(uint32_t letter, uint32_t next) const {
    if (memory_) return remembered_glyph(letter, next).advance;
    const bool is_tab = letter == '\t';
    const uint32_t id = glyph_id(is_tab ? ' ' : letter);
    if (id == 0) return stand_in(letter).advance;
    BitReader bits(glyf_, glyph_offset(id));
    const int32_t advance = read_advance(bits);
    return settled_advance(is_tab ? advance * 2 : advance, id, next);
}

void BitReader::expand(uint32_t count, uint8_t* out) {
    // Four pixels of 255 or 0 for each half of a byte, the first from its highest bit.
    static constexpr auto kQuarters = [] {
        std::array<uint32_t, 16> quarters{};
        for (uint32_t half = 0; half < 16; ++half) {
            for (uint32_t bit = 0; bit < 4; ++bit) {
                // The half 0b1010 becomes 0x00FF00FF, whose bytes from the lowest up are 255, 0,
                // 255, 0.
                if (half >> (3 - bit) & 1) quarters[half] |= 0xFFU << 8 * bit;
            }
        }
        return quarters;
    }();
    static_assert(std::endian::native == std::endian::little);
    // Uses up the bits left of the last byte read, since the loop below takes whole bytes past
    // take(). With 3 bits held and a count of 20, it goes 3 single bits, two bytes, then 1 bit.
    for (; count > 0 && held_ > 0; --count) *out++ = take(1) ? 255 : 0;
    // Then a byte at a time: bit by bit, this took longer than blending the glyph.
    for (; count >= 8; count -= 8, out += 8) {
        const uint32_t byte = table_.u8(next_++);
        memcpy(out, &kQuarters[byte >> 4], 4);
        memcpy(out + 4, &kQuarters[byte & 0xF], 4);
    }
    for (; count > 0; --count) *out++ = take(1) ? 255 : 0;
}

// Takes its own copy of the glyph and its reader, but the font's bytes must outlive it. above_ is
// left unset, as it is not read before the first row has filled it.
GlyphRows::GlyphRows(const BinaryFont& font, const Glyph& glyph)
    : glyph_(glyph), depth_(font.depth_), compression_(font.compression_) {}

void GlyphRows::next(uint8_t* rows, int32_t count) {
    // A glyph of one bit a pixel, uncompressed, is one stream of bits across its rows.
    if (compression_ == kRaw && depth_ == 1 && !glyph_.missing) {
        glyph_.pixels.expand(uint32_t(count * glyph_.width), rows);
        row_ += count;
        return;
    }
    for (int32_t i = 0; i < count; ++i) next_row(rows + i * glyph_.width);
}

void GlyphRows::next_row(uint8_t* coverage) {
    const int32_t width = glyph_.width;
    if (glyph_.missing) {
        const bool is_edge = row_ == 0 || row_ == glyph_.height - 1;
        std::fill_n(coverage, width, is_edge ? 255 : 0);
        coverage[0] = coverage[width - 1] = 255;
    } else {
        for (int32_t x = 0; x < width; ++x) {
            uint32_t value = compression_ == kRaw ? glyph_.pixels.take(depth_) : next_compressed();
            // Undoes the difference from the row above: 0b0101 stored under 0b0110 gives 0b0011.
            // The first row is stored as it is.
            if (compression_ == kRunsOfRowDifferences && row_ > 0) value ^= above_[x];
            // Keeps the value before scaling, as the next row's difference applies to that.
            above_[x] = uint8_t(value);
            // Stretches the value to 0 to 255: at depth 4, 8 becomes 8 * 255 / 15 = 136.
            coverage[x] = uint8_t(value * 255 / ((1U << depth_) - 1));
        }
    }
    ++row_;
}

// A value that comes twice starts a run: each 1 bit repeats it and a 0 bit ends it, except that the
// eleventh 1 bit is followed by the number of repeats left.
uint8_t GlyphRows::next_compressed() {
    constexpr uint8_t kMaxFlagged = 10;
    constexpr uint32_t kCounterBits = 6;

    // The state of a run lives in members, so a run may go on from one row into the next. The
    // longest is 2 + 10 + 63 = 75 pixels.
    BitReader& bits = glyph_.pixels;
    if (run_ == Run::Repeating && bits.take(1)) {
        if (++count_ <= kMaxFlagged) return value_;
        run_ = Run::Counted;
        count_ = uint8_t(bits.take(kCounterBits));
    }
    if (run_ == Run::Counted && count_ > 0) {
        --count_;
        return value_;
    }
    const auto value = uint8_t(bits.take(depth_));
    // Only a value read straight after a literal can start a run; one that follows a run begins
    // anew, even if equal. Run::Start keeps the very first pixel from matching the initial value_
    // of 0.
    run_ = run_ == Run::Literal && value == value_ ? Run::Repeating : Run::Literal;
    count_ = 0;
    return value_ = value;
}

}  // namespace gfx
