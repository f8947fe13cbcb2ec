/*
 * Packs a payload into a fixed 1024-byte frame and checks a finished one. Byte 0 is the channel,
 * bytes 1 and 2 the size with its low byte first, then comes the payload, and the last two bytes
 * hold a 16-bit CRC. It covers channel, size and payload, but not the unused bytes behind them.
 */
#include "sim/radio/frame.h"

#include <algorithm>

#include "sim/fail.h"

namespace sim {
namespace {

constexpr size_t kSizeOffset = 1;
constexpr size_t kPayloadOffset = 3;
constexpr size_t kCheckOffset = 1022;
constexpr uint16_t kPolynomial = 0x0007;

// The CRC's step for each byte value, worked out at compile time. Byte 1 starts as 0x0100, is
// 0x8000 after seven shifts, and the eighth leaves 0x0007.
constexpr auto kCrcTable = [] {
    std::array<uint16_t, 256> table{};
    for (unsigned byte = 0; byte < table.size(); ++byte) {
        uint16_t remainder = byte << 8;
        for (int step = 0; step < 8; ++step) {
            remainder = (remainder << 1) ^ (remainder & 0x8000 ? kPolynomial : 0);
        }
        table[byte] = remainder;
    }
    return table;
}();

uint16_t check_of(const LinkFrame& frame, size_t payload_size) {
    uint16_t crc = 0;
    for (const uint8_t byte : std::span(frame.bytes).first(kPayloadOffset + payload_size)) {
        crc = (crc << 8) ^ kCrcTable[(crc >> 8) ^ byte];
    }
    return crc;
}

uint16_t word_at(const LinkFrame& frame, size_t offset) {
    return frame.bytes[offset] | frame.bytes[offset + 1] << 8;
}

void put_word(LinkFrame& frame, size_t offset, uint16_t word) {
    frame.bytes[offset] = word & 0xFF;
    frame.bytes[offset + 1] = word >> 8;
}

}  // namespace

LinkFrame::LinkFrame(uint8_t channel, RecordView payload) {
    if (payload.size() > kMaxPayload) fail("radio", "%zu bytes do not fit a frame", payload.size());
    bytes[0] = channel;
    put_word(*this, kSizeOffset, payload.size());
    std::ranges::copy(payload, bytes.begin() + kPayloadOffset);
    put_word(*this, kCheckOffset, check_of(*this, payload.size()));
}

bool LinkFrame::valid() const {
    const size_t size = word_at(*this, kSizeOffset);
    // The size is tested first: the word can say up to 65535, and check_of() would then read past
    // the array.
    return size <= kMaxPayload && word_at(*this, kCheckOffset) == check_of(*this, size);
}

RecordView LinkFrame::payload() const {
    return std::span(bytes).subspan(kPayloadOffset, word_at(*this, kSizeOffset));
}

}  // namespace sim
