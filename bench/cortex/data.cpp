// Hashing and inflating: what an update pays for each byte that it brings.
#include <algorithm>
#include <span>

#include "bench/cortex/count.h"
#include "bench/sha256_input.h"
#include "lib/toolbox/compress.h"

// C linkage keeps these names unmangled, so that they match symbols defined outside C++. The end
// symbol marks one past the last byte, and the pair makes a span.
extern "C" const uint8_t inflate_input[], inflate_input_end[];

namespace {

constexpr size_t kMiB = 1 << 20;

}  // namespace

BENCH_CASE(Sha256, 2048) {
    bench::count("SHA-256 of 1 MiB", 40.0 * kMiB, [] { bench::hash_a_mib(); });
}

BENCH_CASE(Inflate, 3072) {
    struct Source {
        std::span<const uint8_t> rest{inflate_input, inflate_input_end};
    } source;
    // Each call copies what is left, at most `size`, and moves `rest` past it; once `rest` is
    // empty it returns 0.
    const auto read = [](void* context, uint8_t* buffer, size_t size) -> int32_t {
        auto& rest = static_cast<Source*>(context)->rest;
        const size_t count = std::min(size, rest.size());
        std::copy_n(rest.begin(), count, buffer);
        rest = rest.subspan(count);
        return int32_t(count);
    };
    // Static, as 4,096 bytes would not fit the bench's stack of 3,072.
    static uint8_t out[4096];
    size_t total = 0;
    bench::count("inflating 1 MiB of gzip", 60.0 * kMiB, [&] {
        CompressStreamDecoder* decoder =
            compress_stream_decoder_alloc(CompressTypeGzip, nullptr, read, &source);
        // An error ends the loop as the end of the stream does; the check of `total` tells them
        // apart.
        for (ssize_t got; (got = compress_stream_decoder_read(decoder, out, sizeof(out))) > 0;) {
            total += size_t(got);
        }
        compress_stream_decoder_free(decoder);
    });
    if (total != kMiB) bench::fail("the gzip input did not inflate to 1 MiB");
}
