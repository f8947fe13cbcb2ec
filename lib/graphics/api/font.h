/// Fonts in the binary layout that lv_font_conv writes, and the measuring of UTF-8 text.
#pragma once

#include <cstdint>

#include "lib/graphics/api/geometry.h"
#include "lib/graphics/api/types.h"

/// A view of a binary font, whose glyphs are read in place.
struct _lv_font_t {
    int32_t line_height;
    int32_t base_line;  ///< Counted from the bottom of the line.
    const uint8_t* data;
};

#define LV_FONT_DECLARE(name) extern const lv_font_t name

/// Loads a font file; null when it is missing, malformed or too large. Needs no lock.
lv_font_t* lv_binfont_create(const char* path);
void lv_binfont_destroy(lv_font_t* font);

/// The font of text that no style gives one. Until the port sets one (lib/graphics/extensions.h),
/// such text is invisible.
const lv_font_t* lv_font_get_default();

inline int32_t lv_font_get_line_height(const lv_font_t* font) {
    return font->line_height;
}

/// The advance of `letter`, kerned against `next` (0 for none). A printable letter that the font
/// lacks is an empty box.
uint16_t lv_font_get_glyph_width(const lv_font_t* font, uint32_t letter, uint32_t next);

using lv_text_flag_t = uint8_t;
inline constexpr lv_text_flag_t LV_TEXT_FLAG_NONE = 0;
inline constexpr lv_text_flag_t LV_TEXT_FLAG_EXPAND = 1;   ///< Only a newline ends a line.
inline constexpr lv_text_flag_t LV_TEXT_FLAG_RECOLOR = 8;  ///< "#RRGGBB text#"; "##" is "#".

enum lv_text_align_t {
    LV_TEXT_ALIGN_AUTO,
    LV_TEXT_ALIGN_LEFT,
    LV_TEXT_ALIGN_CENTER,
    LV_TEXT_ALIGN_RIGHT,
};

/// The size of `text` when wrapped at `max_width` (LV_COORD_MAX for no limit).
void lv_text_get_size(lv_point_t* size, const char* text, const lv_font_t* font,
                      int32_t letter_space, int32_t line_space, int32_t max_width,
                      lv_text_flag_t flags);

/// The width of the first `length` bytes of `text`.
int32_t lv_text_get_width(const char* text, uint32_t length, const lv_font_t* font,
                          int32_t letter_space);
