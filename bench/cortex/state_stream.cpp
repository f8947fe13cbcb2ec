// What the state stream pays on the publisher's thread: a front frame grabbed for its clients, and
// the messages that it encodes for them.
#include <array>
#include <cstring>
#include <vector>

#include "applications/services/state_publisher/updates.h"
#include "bench/cortex/count.h"
#include "lib/toolbox/crc32.h"
#include "lib/toolbox/rle.h"

namespace {

constexpr size_t kFrontFrameSize = 72 * 16 * 3;

/// Read by the caller from the RTC, which is not the work.
constexpr uint64_t kTimestampMs = 1767225600123;

/// A front frame that defeats run-length coding: every pixel differs from its neighbour, so the
/// coder reads it all and the plain frame is hashed.
const std::vector<uint8_t>& noisy_frame() {
    static std::vector<uint8_t> frame(kFrontFrameSize);
    uint32_t state = 1;
    for (uint8_t& byte : frame) {
        state = state * 1664525 + 1013904223;
        byte = uint8_t(state >> 24);
    }
    return frame;
}

/// What a snapshot holds, filled as the sources fill it.
std::vector<KVZ_State_StateUpdate*> snapshot_updates() {
    const std::vector<uint8_t>& frame = noisy_frame();
    WifiInfo wifi{};
    memcpy(wifi.ssid, "Workshop", 8);
    wifi.state = WifiStateConnected;
    wifi.security_mode = WifiSecurityModeWpa2;
    wifi.ip_config.type = WifiIpTypeV4;
    VeskTimerSnapshot timer{};
    std::array<VeskTimerProfile, VeskTimerProfileIdMax> profiles{};
    return {
        update_brightness({BrightnessControlBrightnessModeAuto, 60, 50}),
        update_power({true, false, true, 65, 1500, 0, 3900, 5000}),
        update_audio_volume(0.5f),
        update_matter({0, MatterCommissioningStatusNeverStarted, 0}),
        update_autoupdate({"default", "release", 600000, 18000000, true, 120, 300, 300000}),
        update_vesk_timer(timer),
        update_vesk_timer_profiles(profiles),
        update_ble({BleServiceStatusReady, ""}),
        update_device_name("Zelpora"),
        update_timezone({"New York", {0, -5}, "E%sT", nullptr}, 1767225600000),
        update_wifi(wifi),
        update_frame(GuiDisplayIdFront,
                     {72, 16, ScreenStreamerPixelFormatR8G8B8, ScreenStreamerCompressionPlain,
                      frame.data(), frame.size()}),
    };
}

}  // namespace

BENCH_CASE(StateStreamFrame, 2048) {
    const std::vector<uint8_t>& frame_buffer = noisy_frame();
    std::vector<uint8_t> conversion(kFrontFrameSize);
    std::vector<uint8_t> compression(kFrontFrameSize);
    uint32_t hash = 0;
    bench::count("state stream: grab, RLE and CRC of a front frame", 120'000, [&] {
        memcpy(conversion.data(), frame_buffer.data(), kFrontFrameSize);
        size_t size = 0;
        const bool shorter = rle_compress(conversion.data(), kFrontFrameSize, compression.data(),
                                          kFrontFrameSize, 3, &size);
        hash = shorter ? crc32_calc_buffer(0x12345678, compression.data(), size)
                       : crc32_calc_buffer(0x12345678, conversion.data(), kFrontFrameSize);
    });
    if (hash == 0) bench::fail("the front frame was not hashed");
}

BENCH_CASE(StateStreamMessages, 4096) {
    const std::vector<KVZ_State_StateUpdate*> updates = snapshot_updates();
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
