#pragma once

#include <cstddef>
#include <cstdint>

// Run-length coding of blocks (pixels) of `blk_size` bytes. A stream is a sequence of runs, each
// opened by one byte: with bit 7 set, its low seven bits count the blocks that follow verbatim;
// with bit 7 clear, they say how often the one block that follows is repeated.

/// Encodes the whole blocks of `src`. False, with a `result_len` of 0, unless the stream is shorter
/// than `dest_len`.
bool rle_compress(const uint8_t* src, size_t src_len, uint8_t* dest, size_t dest_len,
                  size_t blk_size, size_t* result_len);

/// Decodes a stream. False, with `result_len` untouched, when the result does not fit `dest_len` or
/// the last run is cut short.
bool rle_decompress(const uint8_t* src, size_t src_len, uint8_t* dest, size_t dest_len,
                    size_t blk_size, size_t* result_len);
