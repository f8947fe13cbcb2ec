/// The state stream for a connected phone: each message of the state publisher goes out through
/// "HM10 Tx" as 237-byte packets, one after the other's confirmation. The period between messages
/// adapts to what the link manages: a message that is not confirmed whole lengthens it by 500 ms,
/// up to 5 s; ten that are shorten it again, down to 1 s.
///
/// The calls are for the Bluetooth service's thread.
#pragma once

#include <cstdint>
#include <span>

#include "applications/services/ble/ble.h"

/// What one write to "HM10 Tx" carries. Unused data bytes are zero.
struct [[gnu::packed]] BleStreamingData {
    static constexpr size_t kDataSize = 231;

    uint16_t num;    ///< Of this packet in its message, from 0.
    uint16_t count;  ///< Of the message's packets.
    uint16_t size;   ///< Of the data bytes used.
    uint8_t data[kDataSize];
};
static_assert(sizeof(BleStreamingData) == kBleUartMaxDataSize);

/// The packet `num` of a message.
BleStreamingData ble_streaming_packet(std::span<const uint8_t> message, uint16_t num);

struct BleStreaming;

/// Not streaming yet.
BleStreaming* ble_streaming_alloc(Ble* ble);

/// Streams while the status is Connected.
void ble_streaming_update(BleStreaming* streaming, BleServiceStatus status);

void ble_streaming_start(BleStreaming* streaming);

/// Returns once the stream's thread has ended.
void ble_streaming_stop(BleStreaming* streaming);
