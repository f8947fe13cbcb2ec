#include <array>
#include <cstring>
#include <string>

#include "lib/graphics/render/task.h"
#include "lib/graphics/text/lines.h"

using namespace gfx;

namespace {

class TextTask : public lv_draw_task_t {
public:
    TextTask(const lv_draw_label_dsc_t& dsc, const lv_area_t& area) : dsc_(dsc), area_(area) {
        if (!dsc.text_local) return;
        copy_ = dsc.text;
        dsc_.text = copy_.c_str();
    }

    void render(const Surface& surface) const override {
        // Read from the font here, on the render thread's stack: a task waiting in its queue holds
        // no copy of what the font's lookups read.
        BinaryFont::Memory memory;
        const BinaryFont font(*dsc_.font, &memory);
        if (dsc_.flag & LV_TEXT_FLAG_EXPAND && starts_left()) return draw_unbroken(surface, font);
        // Each line's glyphs are looked up as it is broken and found again as it is drawn.
        LineBreaker lines(dsc_.text, font, dsc_.letter_space, width(area_), dsc_.flag);
        for (int32_t y = area_.y1 + dsc_.ofs_y; !lines.at_end() && y <= area_.y2; y += pitch()) {
            Line line = lines.next();
            if (shows_line_at(y)) {
                draw_line(surface, font, line.text, line.letter_count, line_start(line.width),
                          base_of(y));
            }
        }
    }

private:
    int32_t pitch() const { return dsc_.font->line_height + dsc_.line_space; }
    int32_t base_of(int32_t y) const { return y + dsc_.font->line_height - dsc_.font->base_line; }

    // A glyph may reach beyond its line, but not by a whole line.
    bool shows_line_at(int32_t y) const {
        return y + 2 * dsc_.font->line_height > clip.y1 && y - dsc_.font->line_height <= clip.y2;
    }

    bool starts_left() const {
        return dsc_.align != LV_TEXT_ALIGN_CENTER && dsc_.align != LV_TEXT_ALIGN_RIGHT;
    }

    int32_t line_start(int32_t line_width) const {
        const int32_t left = area_.x1 + dsc_.ofs_x;
        switch (dsc_.align) {
        case LV_TEXT_ALIGN_CENTER: return left + (width(area_) - line_width) / 2;
        case LV_TEXT_ALIGN_RIGHT: return left + width(area_) - line_width;
        default: return left;
        }
    }

    /// Only a newline ends a line of a text that is not broken, and one that starts at the left
    /// needs no line's width: each line is drawn as its letters are read, each glyph found once.
    void draw_unbroken(const Surface& surface, const BinaryFont& font) const {
        Letters text(dsc_.text, dsc_.flag & LV_TEXT_FLAG_RECOLOR);
        for (int32_t y = area_.y1 + dsc_.ofs_y; y <= area_.y2; y += pitch()) {
            uint32_t end = 0;
            if (shows_line_at(y)) {
                end = draw_line(surface, font, text, UINT32_MAX, line_start(0), base_of(y));
            } else {
                do end = text.next();
                while (end != 0 && end != '\n');
            }
            if (end == 0) return;
        }
    }

    /// Draws up to `count` letters, and returns the letter that ended the line: 0 at the text's
    /// end, a newline, or the last one drawn.
    uint32_t draw_line(const Surface& surface, const BinaryFont& font, Letters& text,
                       uint32_t count, int32_t x, int32_t base) const {
        uint32_t letter = 0;
        for (uint32_t i = 0; i < count; ++i) {
            letter = text.next();
            if (letter == 0 || letter == '\n') break;
            const Glyph glyph = font.glyph(letter, font.kerns() ? text.peek() : 0);
            draw_glyph(surface, font, glyph, x, base, text.color().value_or(dsc_.color));
            if (glyph.advance > 0) x += glyph.advance + dsc_.letter_space;
        }
        return letter;
    }

    void draw_glyph(const Surface& surface, const BinaryFont& font, const Glyph& glyph, int32_t pen,
                    int32_t base, lv_color_t color) const {
        const lv_area_t box =
            area_at(pen + glyph.x, base - glyph.y - glyph.height, glyph.width, glyph.height);
        const lv_area_t shown = intersect(box, clip);
        if (is_empty(shown)) return;
        GlyphRows rows(font, glyph);
        for (int32_t y = box.y1; y < shown.y1; ++y) rows.next();
        const int32_t shown_width = width(shown);
        const int32_t skipped = shown.x1 - box.x1;
        if (glyph.width > kBlockBytes) {
            for (int32_t y = shown.y1; y <= shown.y2; ++y) {
                surface.cover(shown.x1, y, {rows.next() + skipped, size_t(shown_width)},
                              shown_width, color, dsc_.opa);
            }
            return;
        }
        // The rows are blended a block at a time: one at a time, finding the pixels of each and
        // converting the colour cost more than blending a row of a small font.
        const bool whole_rows = shown_width == glyph.width;
        std::array<uint8_t, kBlockBytes> block;
        const int32_t block_rows = kBlockBytes / glyph.width;
        for (int32_t y = shown.y1; y <= shown.y2;) {
            const int32_t count = std::min(block_rows, shown.y2 - y + 1);
            if (whole_rows) {
                rows.next(block.data(), count);
            } else {
                for (int32_t i = 0; i < count; ++i) {
                    memcpy(&block[i * shown_width], rows.next() + skipped, shown_width);
                }
            }
            surface.cover(shown.x1, y, std::span(block).first(count * shown_width), shown_width,
                          color, dsc_.opa);
            y += count;
        }
    }

    /// A glyph's rows in a block, on the render thread's stack: those of a small font's glyph.
    static constexpr int32_t kBlockBytes = 128;

    lv_draw_label_dsc_t dsc_;
    lv_area_t area_;
    std::string copy_;
};

void queue_text(lv_layer_t* layer, const lv_draw_label_dsc_t& dsc, const lv_area_t& area) {
    if (!dsc.text || !dsc.text[0] || dsc.opa == LV_OPA_TRANSP || is_empty(area)) return;
    queue<TextTask>(layer, layer->_clip_area, dsc, area);
}

}  // namespace

void lv_draw_label_dsc_init(lv_draw_label_dsc_t* dsc) {
    *dsc = {.font = lv_font_get_default(), .opa = LV_OPA_COVER};
}

void lv_draw_label(lv_layer_t* layer, const lv_draw_label_dsc_t* dsc, const lv_area_t* area) {
    queue_text(layer, *dsc, *area);
}
