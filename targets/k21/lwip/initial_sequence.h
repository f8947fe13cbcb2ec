/// The keyed hash of the device's first TCP sequence numbers.
#pragma once

#include <cstddef>
#include <cstdint>

/// The 64 bits of SipHash-2-4 of `data` under `key`.
uint64_t lwip_glue_siphash(const uint8_t key[16], const uint8_t* data, size_t size);
