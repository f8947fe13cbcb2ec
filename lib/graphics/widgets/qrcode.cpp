/*
 * Draws QR codes on an LVGL canvas with a square one-bit buffer that the widget owns. An update
 * blanks the buffer, encodes the bytes into a temporary Symbol and paints its dark modules, so no
 * symbol outlives the call. Colours are only stored until the next blanking writes them to the
 * palette, and a new size starts with a blank buffer, so both have to be set before the update.
 */
#include <qrcodegen.h>

#include <cstring>
#include <memory>
#include <span>

#include "lib/graphics/tree/node.h"

namespace {

constexpr int32_t kDefaultSize = 130;
constexpr int kModulesPerVersion = 4;

lv_qrcode_t& qrcode_of(lv_obj_t* obj) {
    return *reinterpret_cast<lv_qrcode_t*>(obj);
}

/// Some 8 KB, so it lives on the heap.
class Symbol {
public:
    /// Picks the largest symbol that keeps the largest modules, to leave little of `side` bare.
    bool encode(std::span<const uint8_t> data, int side) {
        // The first pass finds the smallest version that holds the data, and its size fixes the
        // scale. For 130 pixels and 33 modules (version 4) the scale is 3, which has room for 43
        // modules, so (43 - 33) / 4 = 2 versions are spare. Version 6 then covers 41 * 3 = 123
        // pixels instead of 99.
        if (!encode_from(qrcodegen_VERSION_MIN, data) || size() > side) return false;
        const int spare = (side / (side / size()) - size()) / kModulesPerVersion;
        const int version = (size() - 17) / kModulesPerVersion;
        return spare == 0 || encode_from(std::min(version + spare, qrcodegen_VERSION_MAX), data);
    }

    int size() const { return qrcodegen_getSize(modules_); }
    bool is_dark(int x, int y) const { return qrcodegen_getModule(modules_, x, y); }

private:
    bool encode_from(int min_version, std::span<const uint8_t> data) {
        if (data.size() > sizeof(scratch_)) return false;
        // The encoder works in this buffer and overwrites the input, so a second pass needs a
        // fresh copy.
        std::ranges::copy(data, scratch_);
        return qrcodegen_encodeBinary(scratch_, data.size(), modules_, qrcodegen_Ecc_MEDIUM,
                                      min_version, qrcodegen_VERSION_MAX, qrcodegen_Mask_AUTO,
                                      true);
    }

    uint8_t modules_[qrcodegen_BUFFER_LEN_MAX];
    uint8_t scratch_[qrcodegen_BUFFER_LEN_MAX];
};

void clear(lv_obj_t* obj, lv_draw_buf_t* buffer) {
    const lv_color32_t palette[] = {lv_color_to_32(qrcode_of(obj).light_color, LV_OPA_COVER),
                                    lv_color_to_32(qrcode_of(obj).dark_color, LV_OPA_COVER)};
    // The palette lies in front of the pixels. Index 0 is light and 1 is dark, so zeroed pixels
    // show as light.
    memcpy(buffer->data, palette, sizeof(palette));
    lv_draw_buf_clear(buffer, nullptr);
    lv_obj_invalidate(obj);
}

void draw(const Symbol& symbol, lv_draw_buf_t* buffer) {
    const int scale = buffer->header.w / symbol.size();
    const int side = scale * symbol.size();
    const int margin = (buffer->header.w - side) / 2;
    for (int y = 0; y < side; ++y) {
        auto* row = static_cast<uint8_t*>(lv_draw_buf_goto_xy(buffer, 0, margin + y));
        for (int x = 0; x < side; ++x) {
            const int at = margin + x;
            // Eight pixels share a byte, the leftmost in the top bit: with a margin of 3, the
            // first pixel is 0x80 >> 3 = 0x10 in byte 0.
            if (symbol.is_dark(x / scale, y / scale)) row[at / 8] |= 0x80 >> at % 8;
        }
    }
}

/// Named, as every class's destructor is, so that the stack report finds where a deletion goes.
void destruct(const lv_obj_class_t*, lv_obj_t* obj) {
    lv_draw_buf_destroy(lv_canvas_get_draw_buf(obj));
}

}  // namespace

constinit const lv_obj_class_t lv_qrcode_class = {
    .base_class = &lv_canvas_class,
    .constructor_cb =
        [](const lv_obj_class_t*, lv_obj_t* obj) {
            // Has to come before the sizing, which copies the colours into the first palette.
            qrcode_of(obj).light_color = lv_color_white();
            lv_qrcode_set_size(obj, kDefaultSize);
        },
    .destructor_cb = destruct,
    .name = "qrcode",
    .instance_size = sizeof(lv_qrcode_t),
};

lv_obj_t* lv_qrcode_create(lv_obj_t* parent) {
    return gfx::create_and_init(lv_qrcode_class, parent);
}

void lv_qrcode_set_size(lv_obj_t* obj, int32_t size) {
    lv_draw_buf_destroy(lv_canvas_get_draw_buf(obj));
    lv_draw_buf_t* buffer = lv_draw_buf_create(size, size, LV_COLOR_FORMAT_I1, LV_STRIDE_AUTO);
    if (buffer) clear(obj, buffer);
    lv_canvas_set_draw_buf(obj, buffer);
}

void lv_qrcode_set_dark_color(lv_obj_t* obj, lv_color_t color) {
    qrcode_of(obj).dark_color = color;
}

void lv_qrcode_set_light_color(lv_obj_t* obj, lv_color_t color) {
    qrcode_of(obj).light_color = color;
}

lv_result_t lv_qrcode_update(lv_obj_t* obj, const void* data, uint32_t size) {
    lv_draw_buf_t* buffer = lv_canvas_get_draw_buf(obj);
    if (!buffer) return LV_RESULT_INVALID;
    // Blanking precedes encoding, so data that does not fit leaves an empty widget, not the
    // previous code.
    clear(obj, buffer);
    const auto symbol = std::make_unique<Symbol>();
    if (!symbol->encode({static_cast<const uint8_t*>(data), size}, buffer->header.w)) {
        return LV_RESULT_INVALID;
    }
    draw(*symbol, buffer);
    return LV_RESULT_OK;
}
