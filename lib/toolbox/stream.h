#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct Stream;

enum StreamOffset {
    StreamOffsetFromCurrent,
    StreamOffsetFromStart,
    StreamOffsetFromEnd,
};

/// Writes the data that is being inserted into `stream`; false gives up.
using StreamWriteCB = bool (*)(Stream* stream, const void* context);

/// A seekable sequence of bytes, used by one thread at a time. A kind of stream derives from it.
struct Stream {
    virtual ~Stream() = default;

    virtual bool eof() = 0;

    /// Empties the stream.
    virtual void clean() = 0;

    /// A target outside the stream moves to the nearer end and gives false; seeking never grows it.
    virtual bool seek(int32_t offset, StreamOffset offset_type) = 0;

    virtual size_t tell() = 0;
    virtual size_t size() = 0;

    /// Both return the number of bytes moved, which is short at the end or after an error.
    virtual size_t write(std::span<const uint8_t> data) = 0;
    virtual size_t read(std::span<uint8_t> data) = 0;

    /// Replaces up to `delete_size` bytes at the position by what `write_callback` (may be null)
    /// writes, and leaves the position after that. A failure can leave the stream partly rewritten.
    virtual bool delete_and_insert(size_t delete_size, StreamWriteCB write_callback,
                                   const void* ctx) = 0;

    /// Lets the file stream's own functions refuse any other kind.
    virtual bool is_file_stream() const { return false; }
};

void stream_free(Stream* stream);
bool stream_seek(Stream* stream, int32_t offset, StreamOffset offset_type);
bool stream_rewind(Stream* stream);
size_t stream_tell(Stream* stream);
size_t stream_size(Stream* stream);
size_t stream_write(Stream* stream, const uint8_t* data, size_t size);
size_t stream_read(Stream* stream, uint8_t* data, size_t size);

/// Copies `size` bytes from one position to the other and returns how many arrived: fewer when a
/// read or a write came short.
size_t stream_copy(Stream* stream_from, Stream* stream_to, size_t size);

/// Rewinds both and copies the whole source. Compare the result with the source's size.
size_t stream_copy_full(Stream* stream_from, Stream* stream_to);
