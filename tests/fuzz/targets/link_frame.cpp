// Frames off the link's wire from the co-processor, 1024 bytes each: which the receiver takes is
// judged by their size and check, here against a bitwise CRC of the same polynomial, and a frame
// that the device builds from what it took reads the same. A frame whose check is wrong is also
// tried with the right one. What each channel's service makes of its records has targets of its
// own where the service can run without the kernel (ble_frame).
#include <cstring>
#include <span>

#include "applications/services/intercom/frame.h"
#include "lib/daxo/core/check.h"

namespace {

/// CRC-16, polynomial 0x0007, initial value 0, bit by bit.
uint16_t reference_check(std::span<const uint8_t> bytes) {
    uint16_t check = 0;
    for (const uint8_t byte : bytes) {
        check ^= uint16_t(byte << 8);
        for (int bit = 0; bit < 8; ++bit) {
            check = uint16_t(check & 0x8000 ? check << 1 ^ 0x0007 : check << 1);
        }
    }
    return check;
}

bool is_sound(const IntercomFrame& frame) {
    if (frame.data_size > sizeof frame.data) return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&frame);
    return frame.check == reference_check({bytes, offsetof(IntercomFrame, data) + frame.data_size});
}

void take(const IntercomFrame& frame) {
    daxo_check(intercom_frame_is_valid(&frame) == is_sound(frame));
    if (!is_sound(frame)) return;

    IntercomFrame again;
    memset(&again, 0xA5, sizeof again);
    daxo_check(intercom_build_frame(&again, frame.channel_id, frame.data, frame.data_size) ==
               frame.data_size);
    daxo_check(again.check == frame.check && intercom_frame_is_valid(&again));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (std::span<const uint8_t> wire{data, size}; !wire.empty();) {
        IntercomFrame frame;
        memset(&frame, 0, sizeof frame);
        const size_t taken = std::min(wire.size(), sizeof frame);
        memcpy(&frame, wire.data(), taken);
        wire = wire.subspan(taken);
        take(frame);
        if (frame.data_size <= sizeof frame.data) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(&frame);
            frame.check = reference_check({bytes, offsetof(IntercomFrame, data) + frame.data_size});
            take(frame);
        }
    }
    return 0;
}
