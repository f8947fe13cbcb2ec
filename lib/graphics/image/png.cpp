#include "lib/graphics/image/png.h"

#include <lodepng.h>
#include <zlib.h>

#include <cstdlib>
#include <utility>

// The decoder sizes its buffers from the file, and gives up cleanly when one is refused.

void* lodepng_malloc(size_t size) {
    return gfx::can_allocate(size) ? lv_malloc(size) : nullptr;
}

void* lodepng_realloc(void* block, size_t size) {
    if (!block) return lodepng_malloc(size);
    return gfx::can_allocate(size) ? realloc(block, size > 0 ? size : 1) : nullptr;
}

void lodepng_free(void* block) {
    lv_free(block);
}

// The chunks' checksum is zlib's, whose one table the image holds for gzip already.
unsigned lodepng_crc32(const unsigned char* data, size_t length) {
    return crc32_z(0, data, length);
}

namespace gfx {
namespace {

/// Too large for the stacks of the threads that show images.
struct Decoder : LodePNGState {
    Decoder() { lodepng_state_init(this); }
    ~Decoder() { lodepng_state_cleanup(this); }
};

}  // namespace

std::optional<lv_image_header_t> png_header(std::span<const uint8_t> head) {
    unsigned width = 0;
    unsigned height = 0;
    const auto decoder = std::make_unique<Decoder>();
    if (lodepng_inspect(&width, &height, decoder.get(), head.data(), head.size()) != 0 ||
        width > UINT16_MAX || height > UINT16_MAX) {
        return std::nullopt;
    }
    return lv_image_header_t{.magic = LV_IMAGE_HEADER_MAGIC,
                             .cf = LV_COLOR_FORMAT_ARGB8888,
                             .w = uint16_t(width),
                             .h = uint16_t(height)};
}

Bytes decode_png(std::span<const uint8_t> file, const lv_image_header_t& header) {
    const auto decoder = std::make_unique<Decoder>();
    // Eight bytes a pixel and the filter bytes of seven interlaced passes: more is an attack.
    decoder->decoder.zlibsettings.max_output_size = (size_t{8} * header.w + 7) * header.h;

    uint8_t* decoded = nullptr;
    unsigned width = 0;
    unsigned height = 0;
    const unsigned error =
        lodepng_decode(&decoded, &width, &height, decoder.get(), file.data(), file.size());
    Bytes pixels(decoded);
    if (error != 0 || width != header.w || height != header.h) return nullptr;

    for (size_t i = 0; i < size_t{4} * width * height; i += 4) std::swap(pixels[i], pixels[i + 2]);
    return pixels;
}

}  // namespace gfx
