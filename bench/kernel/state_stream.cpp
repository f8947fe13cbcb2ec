/*
 * Counts the instructions of two parts of the state stream: grabbing and hashing a front frame,
 * and encoding updates into a byte array. The inputs are fixed and built before the counting
 * starts, so the counts cover the work alone and can be compared between runs. Buffers and results
 * are static, which lets the counted lambdas reach them without captures.
 */
#include <cstring>
#include <random>

#include "applications/services/state_publisher/updates.h"
#include "bench/kernel/figures.h"
#include "lib/toolbox/crc32.h"
#include "lib/toolbox/rle.h"

namespace {

// 72 by 16 pixels of three bytes, 3456 in all.
constexpr size_t kFrontFrameSize = 72 * 16 * 3;

/// Read by the caller from the RTC, whose model would be counted with it.
constexpr uint64_t kTimestampMs = 1767225600123;

/// A front frame that defeats run-length coding: every pixel differs from its neighbour, so the
/// coder reads it all and the plain frame is hashed.
std::vector<uint8_t> noisy_frame() {
    std::vector<uint8_t> frame(kFrontFrameSize);
    // The fixed seed gives the same bytes on every run, and the standard defines this generator's
    // sequence, so the count does not depend on the host's library.
    std::mt19937 random{1};
    for (uint8_t& byte : frame) byte = static_cast<uint8_t>(random());
    return frame;
}

TEST(CountedStateStream, GrabsAFrontFrame) {
    static const std::vector<uint8_t> frame_buffer = noisy_frame();
    static std::vector<uint8_t> conversion(kFrontFrameSize);
    static std::vector<uint8_t> compression(kFrontFrameSize);
    static uint32_t hash = 0;
    bench::count_instructions("state stream: grab, RLE and CRC of a front frame", 120'000, [] {
        memcpy(conversion.data(), frame_buffer.data(), kFrontFrameSize);
        size_t size = 0;
        // The output may take no more room than the input. If the coder reports failure, size is
        // not used and the plain copy is hashed over its full length.
        const bool shorter = rle_compress(conversion.data(), kFrontFrameSize, compression.data(),
                                          kFrontFrameSize, 3, &size);
        hash = shorter ? crc32_calc_buffer(0x12345678, compression.data(), size)
                       : crc32_calc_buffer(0x12345678, conversion.data(), kFrontFrameSize);
    });
    // Reads the hash after the counting, which confirms that the lambda ran and stored a result.
    EXPECT_NE(hash, 0u);
}

/// What a snapshot holds, filled as the sources fill it.
std::vector<KVZ_State_StateUpdate*> snapshot_updates() {
    // Static because the frame update is given a pointer into it, which has to stay valid after
    // this function has returned.
    static const std::vector<uint8_t> frame = noisy_frame();
    WifiInfo wifi{};
    // Copies the eight letters without their terminator; the bytes after them are zero already
    // from the initialisation of wifi.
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

TEST(CountedStateStream, EncodesASnapshotAndAHeartbeat) {
    static std::vector<KVZ_State_StateUpdate*> updates = snapshot_updates();
    static ByteArray_t encoded{};
    bench::count_instructions("state stream: encoding a snapshot with its frame", 100'000, [] {
        // The vector of const pointers is built inside the lambda, so its allocation and copying
        // are part of the count.
        state_encode(kTimestampMs,
                     std::vector<const KVZ_State_StateUpdate*>(updates.begin(), updates.end()),
                     nullptr, &encoded);
    });
    // Drops the snapshot's bytes, so that the heartbeat is encoded into a cleared array.
    byte_array_clear(&encoded);
    bench::count_instructions("state stream: encoding a heartbeat", 5'000,
                              [] { state_encode(kTimestampMs, {}, nullptr, &encoded); });
    byte_array_clear(&encoded);
    // The updates belong to this test and outlive the counted encoding, which may use them again;
    // they are released once, at the end.
    for (KVZ_State_StateUpdate* update : updates) state_publisher_free_state_update(update);
}

}  // namespace
