#include <cstring>

#include "bench/kernel/figures.h"
#include "bench/state_stream_input.h"
#include "lib/toolbox/crc32.h"
#include "lib/toolbox/rle.h"

namespace {

using bench::kFrontFrameSize;
using bench::kTimestampMs;

TEST(CountedStateStream, GrabsAFrontFrame) {
    static const std::vector<uint8_t>& frame_buffer = bench::noisy_frame();
    static std::vector<uint8_t> conversion(kFrontFrameSize);
    static std::vector<uint8_t> compression(kFrontFrameSize);
    static uint32_t hash = 0;
    bench::count_instructions("state stream: grab, RLE and CRC of a front frame", 120'000, [] {
        memcpy(conversion.data(), frame_buffer.data(), kFrontFrameSize);
        size_t size = 0;
        const bool shorter = rle_compress(conversion.data(), kFrontFrameSize, compression.data(),
                                          kFrontFrameSize, 3, &size);
        hash = shorter ? crc32_calc_buffer(0x12345678, compression.data(), size)
                       : crc32_calc_buffer(0x12345678, conversion.data(), kFrontFrameSize);
    });
    EXPECT_NE(hash, 0u);
}

TEST(CountedStateStream, EncodesASnapshotAndAHeartbeat) {
    static std::vector<KVZ_State_StateUpdate*> updates = bench::snapshot_updates();
    static ByteArray_t encoded{};
    bench::count_instructions("state stream: encoding a snapshot with its frame", 100'000, [] {
        state_encode(kTimestampMs,
                     std::vector<const KVZ_State_StateUpdate*>(updates.begin(), updates.end()),
                     nullptr, &encoded);
    });
    byte_array_clear(&encoded);
    bench::count_instructions("state stream: encoding a heartbeat", 5'000,
                              [] { state_encode(kTimestampMs, {}, nullptr, &encoded); });
    byte_array_clear(&encoded);
    for (KVZ_State_StateUpdate* update : updates) state_publisher_free_state_update(update);
}

}  // namespace
