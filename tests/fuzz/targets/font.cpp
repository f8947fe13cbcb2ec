// Font files in the graphics' binary layout, as a font is loaded from the card (its file checked
// whole first) and its glyphs measured and unpacked row by row as the text renderer draws them.
#include <vector>

#include "lib/daxo/core/check.h"
#include "lib/graphics/extensions.h"
#include "lib/graphics/text/binary_font.h"

namespace {

/// Letters of each kind: controls, ASCII, Latin-1, Latin Extended, symbols, beyond the BMP, and
/// those of the seeds' sparse ranges.
constexpr uint32_t kLetters[] = {0,        '\n',   ' ',    '!',    '0',    'A',     'W',
                                 'g',      '~',    0x7F,   0xA0,   0xE9,   0xFF,    0x100,
                                 0x17F,    0x2022, 0x20AC, 0xFFFD, 0xFFFF, 0x10000, 0x1F600,
                                 0x10FFFF, 0x410,  0x417,  0x2000, 0x2063};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The loader's own copy, in which the font is a view.
    const std::vector<uint8_t> bytes(data, data + size);
    if (!gfx::BinaryFont::is_valid(bytes)) return 0;
    const lv_font_t font = lv_binfont_view(bytes.data());
    const gfx::BinaryFont binary{font};

    for (const uint32_t letter : kLetters) {
        for (const uint32_t next : {uint32_t{'A'}, letter}) {
            const gfx::Glyph glyph = binary.glyph(letter, next);
            if (glyph.width <= 0 || glyph.height <= 0) continue;
            daxo_check(glyph.width <= gfx::GlyphRows::kMaxWidth);
            gfx::GlyphRows rows{binary, glyph};
            for (int32_t row = 0; row < glyph.height; ++row) daxo_check(rows.next());
        }
    }
    return 0;
}
