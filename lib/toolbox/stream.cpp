#include "lib/toolbox/stream.h"

#include <algorithm>
#include <vector>

#include "lib/daxo/core/check.h"

namespace {

constexpr size_t kCopyChunkSize = 512;

Stream& checked(Stream* stream) {
    daxo_check(stream);
    return *stream;
}

}  // namespace

void stream_free(Stream* stream) {
    delete &checked(stream);
}

bool stream_seek(Stream* stream, int32_t offset, StreamOffset offset_type) {
    return checked(stream).seek(offset, offset_type);
}

bool stream_rewind(Stream* stream) {
    return stream_seek(stream, 0, StreamOffsetFromStart);
}

size_t stream_tell(Stream* stream) {
    return checked(stream).tell();
}

size_t stream_size(Stream* stream) {
    return checked(stream).size();
}

size_t stream_write(Stream* stream, const uint8_t* data, size_t size) {
    return checked(stream).write({data, size});
}

size_t stream_read(Stream* stream, uint8_t* data, size_t size) {
    return checked(stream).read({data, size});
}

size_t stream_copy(Stream* stream_from, Stream* stream_to, size_t size) {
    std::vector<uint8_t> buffer(kCopyChunkSize);
    size_t copied = 0;
    while (copied < size) {
        const size_t wanted = std::min(buffer.size(), size - copied);
        const size_t read = stream_read(stream_from, buffer.data(), wanted);
        const size_t written = stream_write(stream_to, buffer.data(), read);
        copied += written;
        if (written < wanted) break;
    }
    return copied;
}

size_t stream_copy_full(Stream* stream_from, Stream* stream_to) {
    if (!stream_rewind(stream_from) || !stream_rewind(stream_to)) return 0;
    return stream_copy(stream_from, stream_to, stream_size(stream_from));
}
