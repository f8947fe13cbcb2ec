/// The chip's memories. They are real memory at the chip's addresses (ports/host/link.cmake), as
/// are the firmware's constants in flash. Its variables and stacks lie elsewhere below 4 GiB.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sim::memory {

/// The page of factory-programmed words: the OTP area, and behind it the chip's id and flash size.
std::span<uint8_t> otp();
std::span<uint8_t> backup_sram();

/// The firmware's memory as a bus master sees it. Fails for an address that cannot be the
/// firmware's; `who` is the model that asks.
std::span<uint8_t> at(const char* who, uint32_t address, size_t size);

/// A copy of the firmware's memory, whatever the heap has poisoned there.
std::vector<uint8_t> copy_out(uint32_t address, size_t size);

/// Gives the firmware its variables as they were at the start of the process, and empty SRAM.
void reset();

}  // namespace sim::memory
