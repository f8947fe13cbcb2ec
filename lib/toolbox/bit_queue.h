#pragma once

#include <cstddef>
#include <cstdint>

/// Reads bit fields from a buffer that the caller owns, most significant bit first.
struct BitQ {
    const uint8_t* buffer;
    size_t size_bytes;     ///< The whole bytes that hold `size_bits`.
    size_t size_bits;      ///< How many bits are valid.
    size_t byte_pos;       ///< The byte that is being read.
    size_t bit_pos;        ///< Bits already taken from that byte, 0 to 8.
    size_t bit_pos_total;  ///< Bits taken so far.
};

void bit_queue_init(BitQ* bit_queue, const uint8_t* buffer, size_t size_bits);

/// Takes the next `width` bits, at most 32. A read that meets the end may still use up the last
/// byte, and returns the bits that it got, right-aligned; after the end it returns 0.
size_t bit_queue_read(BitQ* bit_queue, size_t width);

bool bit_queue_end(const BitQ* bit_queue);
