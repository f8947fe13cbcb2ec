/// Blocks whose size comes from outside, which may be refused.
#pragma once

#include <cstdint>
#include <memory>

#include "lib/graphics/api/system.h"

namespace gfx {

struct Free {
    void operator()(void* block) const { lv_free(block); }
};

using Bytes = std::unique_ptr<uint8_t[], Free>;

/// Asks the port.
bool can_allocate(size_t size);

/// How often the port has said no.
uint32_t refused_allocations();

/// Null when `size` is 0 or cannot be had.
Bytes try_allocate(size_t size);

}  // namespace gfx
