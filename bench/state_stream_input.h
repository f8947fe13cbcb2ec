/// What the state stream's benches encode, on the host and on the chip alike.
#pragma once

#include <array>
#include <cstring>
#include <vector>

#include "applications/services/state_publisher/updates.h"
#include "lib/toolbox/crc32.h"
#include "lib/toolbox/rle.h"

namespace bench {

constexpr size_t kFrontFrameSize = 72 * 16 * 3;

/// Read by the caller from the RTC, whose model (or register) would be counted with it.
constexpr uint64_t kTimestampMs = 1767225600123;

/// A front frame that defeats run-length coding: every pixel differs from its neighbour, so the
/// coder reads it all and the plain frame is hashed.
inline const std::vector<uint8_t>& noisy_frame() {
    static const std::vector<uint8_t> frame = [] {
        std::vector<uint8_t> bytes(kFrontFrameSize);
        uint32_t state = 1;
        for (uint8_t& byte : bytes) {
            state = state * 1664525 + 1013904223;
            byte = uint8_t(state >> 24);
        }
        return bytes;
    }();
    return frame;
}

/// What the publisher does with a front frame that it grabs: copies it out of the display's
/// buffer, codes it by runs and hashes what is shorter, to tell a changed frame. Gives the hash.
inline uint32_t grab_front_frame(const std::vector<uint8_t>& frame,
                                 std::vector<uint8_t>& conversion,
                                 std::vector<uint8_t>& compression) {
    memcpy(conversion.data(), frame.data(), kFrontFrameSize);
    size_t size = 0;
    const bool shorter = rle_compress(conversion.data(), kFrontFrameSize, compression.data(),
                                      kFrontFrameSize, 3, &size);
    return shorter ? crc32_calc_buffer(0x12345678, compression.data(), size)
                   : crc32_calc_buffer(0x12345678, conversion.data(), kFrontFrameSize);
}

/// What a snapshot holds, filled as the sources fill it. The caller frees each update.
inline std::vector<KVZ_State_StateUpdate*> snapshot_updates() {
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

}  // namespace bench
