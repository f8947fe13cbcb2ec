#include "lib/xpm/xpm.h"

#include <strings.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "lib/daxo/daxo.h"
#include "lib/toolbox/color.h"
#include "lib/xpm/xpm_scanner.h"

namespace {

using xpm_text::Scanner;

constexpr char kTag[] = "Xpm";

constexpr unsigned kMaxSide = 1024;
constexpr unsigned kMaxColors = 256;
constexpr unsigned kMaxCharsPerPixel = 10;
constexpr size_t kMaxDigitsPerChannel = 4;

struct PixelWriter {
    size_t size;
    void (*write)(Color color, uint8_t* out);
};

/// By XpmPixelFormat.
constexpr std::array kPixelWriters = {
    PixelWriter{4, [](Color color, uint8_t* out) { std::memcpy(out, &color, sizeof(color)); }},
    PixelWriter{2,
                [](Color color, uint8_t* out) {
                    out[0] = color_rgb_to_l8(color);
                    out[1] = color.a;
                }},
};

template <typename T>
using PerFormat = std::array<T, kPixelWriters.size()>;

/// An entry may give several kinds of colour; each format takes the one that it ranks lowest.
struct ColorType {
    std::string_view name;
    PerFormat<uint8_t> ranks;
};

constexpr uint8_t kUnranked = 4;
constexpr std::array kColorTypes = {
    ColorType{"c", {0, 2}},
    ColorType{"g", {1, 0}},
    ColorType{"g4", {2, 1}},
    ColorType{"m", {3, 3}},
};

struct PresetColor {
    std::string_view name;
    Color color;
};

constexpr std::array kPresetColors = {
    PresetColor{"none", Color{}},
    PresetColor{"black", color_hex_to_rgb(0x000000)},
    PresetColor{"white", color_hex_to_rgb(0xFFFFFF)},
    PresetColor{"red", color_hex_to_rgb(0xFF0000)},
    PresetColor{"green", color_hex_to_rgb(0x00FF00)},
    PresetColor{"blue", color_hex_to_rgb(0x0000FF)},
    PresetColor{"yellow", color_hex_to_rgb(0xFFFF00)},
    PresetColor{"cyan", color_hex_to_rgb(0x00FFFF)},
    PresetColor{"magenta", color_hex_to_rgb(0xFF00FF)},
    PresetColor{"gray", color_hex_to_rgb(0x808080)},
    PresetColor{"grey", color_hex_to_rgb(0x808080)},
};

struct ColorEntry {
    std::string_view key;
    PerFormat<Color> colors;
};

/// For "%.*s".
int length(std::string_view text) {
    return static_cast<int>(text.size());
}

bool same_word(std::string_view token, std::string_view word) {
    return token.size() == word.size() && strncasecmp(token.data(), word.data(), word.size()) == 0;
}

template <typename Row, size_t kCount>
const Row* find_named(const std::array<Row, kCount>& table, std::string_view name) {
    const auto row = std::ranges::find_if(table, [&](auto& r) { return same_word(name, r.name); });
    return row == table.end() ? nullptr : &*row;
}

std::optional<Color> parse_hex_color(std::string_view digits) {
    const size_t width = digits.size() / 3;
    if (digits.size() % 3 != 0 || width < 1 || width > kMaxDigitsPerChannel) return std::nullopt;

    const uint32_t full_scale = (1u << (4 * width)) - 1;
    uint32_t rgb = 0;
    for (const char* channel = digits.begin(); channel != digits.end(); channel += width) {
        uint32_t value = 0;
        if (std::from_chars(channel, channel + width, value, 16).ptr != channel + width) {
            return std::nullopt;
        }
        rgb = rgb << 8 | value * UINT8_MAX / full_scale;
    }
    return color_hex_to_rgb(rgb);
}

std::optional<Color> parse_color(std::string_view value) {
    if (value.starts_with('#')) return parse_hex_color(value.substr(1));
    const PresetColor* preset = find_named(kPresetColors, value);
    return preset ? std::optional(preset->color) : std::nullopt;
}

std::optional<XpmHeaderData> read_header(Scanner& text) {
    if (text.token() != "!" || !same_word(text.token(), "XPM2") || !text.line_break()) {
        DAXO_LOG_E(kTag, "Missing or malformed XPM2 signature line");
        return std::nullopt;
    }

    constexpr std::array kLimits = {kMaxSide, kMaxSide, kMaxColors, kMaxCharsPerPixel};
    std::array<unsigned, kLimits.size()> values{};
    bool in_range = true;
    for (size_t i = 0; i < values.size(); i++) {
        const std::optional<unsigned> value = text.number();
        if (!value) {
            DAXO_LOG_E(kTag, "Expected 4 header values, got %d", static_cast<int>(i));
            return std::nullopt;
        }
        values[i] = *value;
        in_range = in_range && *value >= 1 && *value <= kLimits[i];
    }
    if (!in_range) {
        DAXO_LOG_E(kTag, "Header contains invalid value(s)");
        return std::nullopt;
    }
    if (const std::string_view extra = text.token(); !extra.empty()) {
        DAXO_LOG_E(kTag, "Unexpected token after header: '%.*s'", length(extra), extra.data());
        return std::nullopt;
    }
    return XpmHeaderData{values[0], values[1], values[2], values[3]};
}

/// Reads the pairs of colour type and value that follow an entry's key.
bool read_entry_colors(Scanner& text, PerFormat<Color>& colors) {
    PerFormat<uint8_t> best_ranks;
    best_ranks.fill(kUnranked);

    for (std::string_view name = text.token(); !name.empty(); name = text.token()) {
        const std::string_view value = text.token();
        if (value.empty()) {
            DAXO_LOG_E(kTag, "Missing value for color type '%.*s'", length(name), name.data());
            return false;
        }
        if (same_word(name, "s")) continue;  // A symbolic name says nothing about the colour.

        const ColorType* type = find_named(kColorTypes, name);
        if (!type) {
            DAXO_LOG_E(kTag, "Unknown color type '%.*s'", length(name), name.data());
            return false;
        }
        const std::optional<Color> color = parse_color(value);
        if (!color) {
            DAXO_LOG_E(kTag, "Failed to parse color value '%.*s' for type '%.*s'", length(value),
                       value.data(), length(name), name.data());
            return false;
        }
        for (size_t format = 0; format < colors.size(); format++) {
            if (type->ranks[format] > best_ranks[format]) continue;
            best_ranks[format] = type->ranks[format];
            colors[format] = *color;
        }
    }
    return best_ranks.front() != kUnranked;
}

}  // namespace

struct Xpm {
    explicit Xpm(const char* text) : text_(text), text_size_(text_.remaining()) {}

    bool decode_header();
    bool decode_colors();
    void* decode_pixels(XpmPixelFormat format, size_t* size) const;

    const XpmHeaderData& header() const {
        daxo_check(header_.has_value());
        return *header_;
    }

private:
    bool read_color_table(std::vector<ColorEntry>& table);
    bool read_rows(XpmPixelFormat format, uint8_t* out) const;

    Scanner text_;  ///< Stays at the end of the colour table, once that is read.
    const size_t text_size_;
    // A step may be tried again only where the last one left the text; after a failure that moved
    // on, the decoder can only be freed.
    size_t header_end_ = 0;
    std::optional<XpmHeaderData> header_;
    std::vector<ColorEntry> color_table_;
};

bool Xpm::decode_header() {
    if (header_) return true;
    daxo_check(text_.remaining() == text_size_);
    header_ = read_header(text_);
    header_end_ = text_.remaining();
    return header_.has_value();
}

bool Xpm::decode_colors() {
    if (!color_table_.empty()) return true;
    daxo_check(text_.remaining() == header_end_ && header_);
    std::vector<ColorEntry> table(header_->colors_count);
    if (!read_color_table(table)) return false;
    color_table_ = std::move(table);
    return true;
}

bool Xpm::read_color_table(std::vector<ColorEntry>& table) {
    for (size_t i = 0; i < table.size(); i++) {
        if (!text_.line_break()) {
            DAXO_LOG_E(kTag, "Expected newline before color entry %zu", i);
            return false;
        }
        const std::string_view key = table[i].key = text_.characters(header_->chars_per_pixel);
        if (key.size() < header_->chars_per_pixel) {
            DAXO_LOG_E(kTag, "Color entry %zu: expected key of %u chars, got '%.*s'", i,
                       header_->chars_per_pixel, length(key), key.data());
            return false;
        }
        if (!read_entry_colors(text_, table[i].colors)) return false;
    }
    return true;
}

void* Xpm::decode_pixels(XpmPixelFormat format, size_t* size) const {
    daxo_check(!color_table_.empty());
    daxo_check(static_cast<size_t>(format) < kPixelWriters.size());

    const size_t bytes = kPixelWriters[format].size * header_->width * header_->height;
    auto* pixels = static_cast<uint8_t*>(malloc(bytes));
    if (!read_rows(format, pixels)) {
        free(pixels);
        return nullptr;
    }
    if (size) *size = bytes;
    return pixels;
}

bool Xpm::read_rows(XpmPixelFormat format, uint8_t* out) const {
    const PixelWriter& writer = kPixelWriters[format];
    Scanner text = text_;
    for (size_t y = 0; y < header_->height; y++) {
        if (!text.line_break()) {
            DAXO_LOG_E(kTag, "Expected newline before pixel row %zu", y);
            return false;
        }
        for (size_t x = 0; x < header_->width; x++, out += writer.size) {
            const std::string_view key = text.characters(header_->chars_per_pixel);
            if (key.size() < header_->chars_per_pixel) {
                DAXO_LOG_E(kTag, "Pixel row %zu ended early at column %zu (expected %u pixel keys)",
                           y, x, header_->width);
                return false;
            }
            const auto entry = std::ranges::find(color_table_, key, &ColorEntry::key);
            if (entry == color_table_.end()) {
                DAXO_LOG_E(kTag, "Unknown pixel key '%.*s' at row %zu, column %zu", length(key),
                           key.data(), y, x);
                return false;
            }
            writer.write(entry->colors[format], out);
        }
    }
    text.line_break();
    if (!text.at_end()) DAXO_LOG_E(kTag, "Unexpected data after pixel rows");
    return text.at_end();
}

Xpm* xpm_alloc(const char* xpm_string) {
    daxo_check(xpm_string);
    return new Xpm(xpm_string);
}

void xpm_free(Xpm* xpm) {
    daxo_check(xpm);
    delete xpm;
}

bool xpm_decode_header(Xpm* xpm) {
    daxo_check(xpm);
    return xpm->decode_header();
}

XpmHeaderData xpm_get_header_data(Xpm* xpm) {
    daxo_check(xpm);
    return xpm->header();
}

bool xpm_decode_colors(Xpm* xpm) {
    daxo_check(xpm);
    return xpm->decode_colors();
}

void* xpm_decode_pixels(Xpm* xpm, XpmPixelFormat format, size_t* size) {
    daxo_check(xpm);
    return xpm->decode_pixels(format, size);
}
