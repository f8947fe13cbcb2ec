/// Pixel buffers, image sources and the image cache.
///
/// An image source is a pointer to an lv_image_dsc_t or lv_draw_buf_t, or the path of an ".image"
/// file (an lv_image_header_t, the palette if any, then the rows) or of a ".png" file.
#pragma once

#include <cstdint>

#include "lib/graphics/api/color.h"
#include "lib/graphics/api/geometry.h"
#include "lib/graphics/api/system.h"
#include "lib/graphics/api/types.h"

inline constexpr uint8_t LV_IMAGE_HEADER_MAGIC = 0x19;
inline constexpr uint32_t LV_STRIDE_AUTO = 0;

/// As it lies at the start of a file, in fields of little-endian words.
struct lv_image_header_t {
    uint32_t magic : 8;
    uint32_t cf : 8;      ///< An lv_color_format_t.
    uint32_t flags : 16;  ///< Compressed and premultiplied images are refused.
    uint32_t w : 16;
    uint32_t h : 16;
    uint32_t stride : 16;  ///< Bytes from one row to the next; 0 for rows without a gap.
    uint32_t reserved_2 : 16 = 0;
};
static_assert(sizeof(lv_image_header_t) == 12);

/// An image in memory. Whoever shows it keeps pointing at it.
struct lv_image_dsc_t {
    lv_image_header_t header;
    uint32_t data_size;  ///< With the palette.
    const uint8_t* data;
};

#define LV_IMAGE_DECLARE(name) extern const lv_image_dsc_t name

/// An image that can be written to.
struct _lv_draw_buf_t {
    lv_image_header_t header;
    uint32_t data_size;
    uint8_t* data;
};

uint32_t lv_draw_buf_width_to_stride(uint32_t width, lv_color_format_t format);
/// A buffer of zeroes; null for an unknown format or a size that cannot be had.
lv_draw_buf_t* lv_draw_buf_create(uint32_t width, uint32_t height, lv_color_format_t format,
                                  uint32_t stride);
void lv_draw_buf_destroy(lv_draw_buf_t* buffer);
/// Describes the caller's memory; fails when `data_size` is too small.
lv_result_t lv_draw_buf_init(lv_draw_buf_t* buffer, uint32_t width, uint32_t height,
                             lv_color_format_t format, uint32_t stride, void* data,
                             uint32_t data_size);
/// Zeroes the part of `area` that lies in the buffer; all pixels when `area` is null.
void lv_draw_buf_clear(lv_draw_buf_t* buffer, const lv_area_t* area);
/// The byte in which a pixel starts.
void* lv_draw_buf_goto_xy(const lv_draw_buf_t* buffer, uint32_t x, uint32_t y);

/// Reads an image's header without decoding it. The last 100 headers of files are remembered.
lv_result_t lv_image_decoder_get_info(const void* source, lv_image_header_t* header);

/// Forgets the pixels and the header of a file that has changed; of all files when null.
void lv_image_cache_drop(const void* source);
