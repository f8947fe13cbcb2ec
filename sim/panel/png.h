#pragma once

#include <span>

#include "sim/panel/http_server.h"

namespace sim {

/// `pixels` are rows from the top, with one byte of grey or three of red, green and blue for each.
HttpResponse png_response(unsigned width, unsigned height, std::span<const uint8_t> pixels);

}  // namespace sim
