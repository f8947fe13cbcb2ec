/*
 * Loads a font file into a single block of memory, checks it before handing it out, and keeps a
 * default font that is never null.
 */
#include <new>

#include "lib/graphics/core/file.h"
#include "lib/graphics/core/memory.h"
#include "lib/graphics/extensions.h"
#include "lib/graphics/text/binary_font.h"

namespace {

constexpr uint32_t kMaxFileSize = 16 * 1024 * 1024;
constexpr lv_font_t kEmptyFont{};

constinit const lv_font_t* default_font = &kEmptyFont;

}  // namespace

lv_font_t* lv_binfont_create(const char* path) {
    gfx::File file(path);
    const uint32_t size = file.size().value_or(0);
    // A size that cannot be read counts as 0 and is refused like an empty file.
    if (size == 0 || size > kMaxFileSize) return nullptr;

    // One block: the font, then the bytes that it is a view of.
    gfx::Bytes block = gfx::try_allocate(sizeof(lv_font_t) + size);
    if (!block) return nullptr;
    uint8_t* bytes = &block[sizeof(lv_font_t)];
    if (!file.read_at(0, bytes, size) || !gfx::BinaryFont::is_valid({bytes, size})) return nullptr;
    // The caller owns the block from here on; lv_binfont_destroy frees the font and its bytes
    // together.
    return new (block.release()) lv_font_t(lv_binfont_view(bytes));
}

void lv_binfont_destroy(lv_font_t* font) {
    lv_free(font);
}

const lv_font_t* lv_font_get_default() {
    return default_font;
}

void lv_font_set_default(const lv_font_t* font) {
    // Null goes back to the empty font.
    default_font = font ? font : &kEmptyFont;
}

uint16_t lv_font_get_glyph_width(const lv_font_t* font, uint32_t letter, uint32_t next) {
    return uint16_t(gfx::BinaryFont(*font).advance(letter, next));
}
