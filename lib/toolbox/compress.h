#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

/// Turns a compressed source into a stream of plain bytes that only moves forward. It belongs to
/// one thread, on which it calls the source. After an error it is unusable until reset.
struct CompressStreamDecoder;

enum CompressType {
    CompressTypeHeatshrink,
    CompressTypeGzip,
    CompressTypeMax,
};

struct CompressConfigHeatshrink {
    uint16_t window_sz2;       ///< Base-2 logarithm of the window, 4 to 15.
    uint16_t lookahead_sz2;    ///< Base-2 logarithm of the look-ahead, 3 or more and below that.
    uint16_t input_buffer_sz;  ///< Compressed bytes asked for at once.
};

/// Supplies up to `size` compressed bytes. Returns their count, 0 at the end, negative on an error.
using CompressIoCallback = int32_t (*)(void* context, uint8_t* buffer, size_t size);

/// `config` is a `CompressConfigHeatshrink` for that format; gzip ignores it. Returns null when the
/// configuration is out of range or the decoder cannot start.
CompressStreamDecoder* compress_stream_decoder_alloc(CompressType type, const void* config,
                                                     CompressIoCallback read_cb,
                                                     void* read_context);

void compress_stream_decoder_free(CompressStreamDecoder* instance);

/// Returns the number of bytes delivered, or -1 on an error.
///
/// Gzip delivers less than asked at the end of its first member, whose checksum it then has
/// verified, and 0 after it; a source that ends early is an error. Heatshrink does not know its own
/// end, so it delivers everything or fails.
ssize_t compress_stream_decoder_read(CompressStreamDecoder* instance, uint8_t* data_out,
                                     size_t data_out_size);

/// The number of bytes delivered or skipped so far.
size_t compress_stream_decoder_tell(const CompressStreamDecoder* instance);

/// Skips forward to `position`. False when the data ends before it. An earlier position stops the
/// system: reset instead.
bool compress_stream_decoder_seek(CompressStreamDecoder* instance, size_t position);

/// Starts again at position 0. The caller rewinds the source.
bool compress_stream_decoder_reset(CompressStreamDecoder* instance);
