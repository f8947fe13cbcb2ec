/// From an image source, in memory or in a file, to pixels.
#pragma once

#include <memory>
#include <optional>

#include "lib/graphics/api/image.h"
#include "lib/graphics/core/memory.h"

namespace gfx {

/// No image larger than this is decoded.
inline constexpr uint32_t kImageCacheSize = 1024 * 1024;

/// Pixels that were checked against their header, whose stride is set.
struct Picture {
    lv_image_dsc_t image;
    std::shared_ptr<const uint8_t> owner;  ///< Keeps a file's pixels while the cache moves on.
};

bool is_path(const void* source);

/// Files come from the cache, or are decoded into it.
std::optional<Picture> open_picture(const void* source);

/// Sets a stride of 0, and returns the bytes that palette and rows take; nothing for a header that
/// makes no sense.
std::optional<uint32_t> complete_header(lv_image_header_t& header);

/// These two read the file itself. The first reads only the header, and checks nothing in it.
std::optional<lv_image_header_t> read_file_header(const char* path);
std::optional<Picture> decode_file(const char* path);

}  // namespace gfx
