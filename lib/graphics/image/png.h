#pragma once

#include <optional>
#include <span>

#include "lib/graphics/api/image.h"
#include "lib/graphics/core/memory.h"

namespace gfx {

/// The signature and the chunk that holds the size.
inline constexpr size_t kPngHeadSize = 33;

/// The header of the ARGB8888 image that the file decodes to; nothing if it is no PNG file.
std::optional<lv_image_header_t> png_header(std::span<const uint8_t> head);

/// Null when the file is damaged, is not of that size, or there is not memory enough.
Bytes decode_png(std::span<const uint8_t> file, const lv_image_header_t& header);

}  // namespace gfx
