// What the state stream pays on the publisher's thread: a front frame grabbed for its clients, and
// the messages that it encodes for them.
#include <cstring>
#include <vector>

#include "bench/cortex/count.h"
#include "bench/state_stream_input.h"

using bench::kFrontFrameSize;
using bench::kTimestampMs;

BENCH_CASE(StateStreamFrame, 2048) {
    const std::vector<uint8_t>& frame_buffer = bench::noisy_frame();
    std::vector<uint8_t> conversion(kFrontFrameSize);
    std::vector<uint8_t> compression(kFrontFrameSize);
    uint32_t hash = 0;
    bench::count("state stream: grab, RLE and CRC of a front frame", 120'000,
                 [&] { hash = bench::grab_front_frame(frame_buffer, conversion, compression); });
    if (hash == 0) bench::fail("the front frame was not hashed");
}

BENCH_CASE(StateStreamMessages, 4096) {
    const std::vector<KVZ_State_StateUpdate*> updates = bench::snapshot_updates();
    const std::vector<const KVZ_State_StateUpdate*> snapshot(updates.begin(), updates.end());
    ByteArray_t encoded{};
    bool done = false;
    bench::count("state stream: encoding a snapshot with its frame", 100'000,
                 [&] { done = state_encode(kTimestampMs, snapshot, nullptr, &encoded); });
    // The frame alone is more than 3 KiB of the message.
    if (!done || encoded.size < kFrontFrameSize) bench::fail("the snapshot was not encoded");
    byte_array_clear(&encoded);
    bench::count("state stream: encoding a heartbeat", 5'000,
                 [&] { done = state_encode(kTimestampMs, {}, nullptr, &encoded); });
    if (!done || encoded.size == 0) bench::fail("the heartbeat was not encoded");
    byte_array_clear(&encoded);
    for (KVZ_State_StateUpdate* update : updates) state_publisher_free_state_update(update);
}
