#include <cstring>

#include "bench/kernel/figures.h"
#include "bench/state_stream_input.h"

namespace {

using bench::kFrontFrameSize;
using bench::kTimestampMs;

TEST(CountedStateStream, GrabsAFrontFrame) {
    static const std::vector<uint8_t>& frame_buffer = bench::noisy_frame();
    static std::vector<uint8_t> conversion(kFrontFrameSize);
    static std::vector<uint8_t> compression(kFrontFrameSize);
    static uint32_t hash = 0;
    bench::count_instructions("state stream: grab, RLE and CRC of a front frame", 120'000, [] {
        hash = bench::grab_front_frame(frame_buffer, conversion, compression);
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
