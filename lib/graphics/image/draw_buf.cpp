/*
 * Creates, wraps, clears and addresses pixel buffers. Both lv_draw_buf_create() and
 * lv_draw_buf_init() take their header and byte count from describe(). The first puts descriptor
 * and pixels in one heap block, which lv_draw_buf_destroy() frees whole; the second points at the
 * caller's memory, which must outlive the buffer's use. Pixels lie after the palette, row by row
 * at the header's stride.
 */
#include <cstring>
#include <new>

#include "lib/graphics/image/source.h"
#include "lib/graphics/render/surface.h"

using namespace gfx;

namespace {

/// With the size that its pixels need, but without them.
std::optional<lv_draw_buf_t> describe(uint32_t width, uint32_t height, lv_color_format_t format,
                                      uint32_t stride) {
    // Checked before the casts to 16 bits, which would turn 65536 into 0.
    if (std::max({width, height, stride}) > UINT16_MAX) return std::nullopt;
    lv_image_header_t header{.magic = LV_IMAGE_HEADER_MAGIC,
                             .cf = format,
                             .w = uint16_t(width),
                             .h = uint16_t(height),
                             .stride = uint16_t(stride)};
    // Also fills in the stride where it is LV_STRIDE_AUTO, and refuses an empty image or a stride
    // shorter than a row.
    const std::optional<uint32_t> size = complete_header(header);
    if (!size) return std::nullopt;
    return lv_draw_buf_t{header, *size, nullptr};
}

}  // namespace

uint32_t lv_draw_buf_width_to_stride(uint32_t width, lv_color_format_t format) {
    // Rounds up to whole bytes: 10 pixels of 1 bit give 17 / 8 = 2.
    return (width * lv_color_format_get_bpp(format) + 7) / 8;
}

lv_draw_buf_t* lv_draw_buf_create(uint32_t width, uint32_t height, lv_color_format_t format,
                                  uint32_t stride) {
    std::optional<lv_draw_buf_t> buffer = describe(width, height, format, stride);
    if (!buffer) return nullptr;
    Bytes block = try_allocate(sizeof(lv_draw_buf_t) + buffer->data_size);
    if (!block) return nullptr;
    buffer->data = &block[sizeof(lv_draw_buf_t)];
    memset(buffer->data, 0, buffer->data_size);
    // The descriptor sits at the block's start, so its address is the one that lv_free() needs.
    return new (block.release()) lv_draw_buf_t(*buffer);
}

void lv_draw_buf_destroy(lv_draw_buf_t* buffer) {
    lv_free(buffer);
}

lv_result_t lv_draw_buf_init(lv_draw_buf_t* buffer, uint32_t width, uint32_t height,
                             lv_color_format_t format, uint32_t stride, void* data,
                             uint32_t data_size) {
    const std::optional<lv_draw_buf_t> described = describe(width, height, format, stride);
    // Larger memory is accepted, but the buffer records only the size that its pixels need.
    if (!described || described->data_size > data_size) {
        *buffer = {.header = {.magic = LV_IMAGE_HEADER_MAGIC}};
        return LV_RESULT_INVALID;
    }
    *buffer = {described->header, described->data_size, static_cast<uint8_t*>(data)};
    return LV_RESULT_OK;
}

void lv_draw_buf_clear(lv_draw_buf_t* buffer, const lv_area_t* area) {
    const lv_area_t whole = area_at(0, 0, buffer->header.w, buffer->header.h);
    const lv_area_t part = area ? intersect(*area, whole) : whole;
    if (is_empty(part)) return;
    const uint32_t size =
        lv_draw_buf_width_to_stride(width(part), lv_color_format_t(buffer->header.cf));
    // Goes row by row, as the stride may exceed the bytes cleared; palette and padding stay
    // untouched.
    for (int32_t y = part.y1; y <= part.y2; ++y) {
        memset(lv_draw_buf_goto_xy(buffer, part.x1, y), 0, size);
    }
}

void* lv_draw_buf_goto_xy(const lv_draw_buf_t* buffer, uint32_t x, uint32_t y) {
    const lv_image_header_t& header = buffer->header;
    // With 32 bits a pixel and a stride of 64, pixel (5, 2) lies 2 * 64 + 20 = 148 bytes past the
    // palette.
    return buffer->data + palette_size(lv_color_format_t(header.cf)) + y * header.stride +
           x * lv_color_format_get_bpp(lv_color_format_t(header.cf)) / 8;
}
