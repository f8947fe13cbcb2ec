#pragma once

#include <cstdint>
#include <span>

namespace sim {

/// Fills `memory::otp()` as the chip's maker and then the device's factory do. A `reproducible`
/// device always gets the same identity, any other one of its own.
void program_factory_identity(std::span<uint8_t> page, bool reproducible);

}  // namespace sim
