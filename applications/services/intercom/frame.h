/// What travels on the link's wire.
#pragma once

#include "applications/services/intercom/intercom.h"

/// Always sent whole. The bytes of `data` beyond `data_size` mean nothing and are not checked.
struct [[gnu::packed]] IntercomFrame {
    IntercomChannelId channel_id;
    uint16_t data_size;
    uint8_t data[kIntercomFrameDataSize];
    uint16_t
        check;  ///< CRC-16 with the polynomial 0x0007, from `channel_id` to the last byte used.
};
static_assert(sizeof(IntercomFrame) == 1024);

/// The link's own channel, which carries `IntercomMetaFrame`.
inline constexpr IntercomChannelId kIntercomMetaChannel = IntercomChannelIdMax;

enum IntercomMetaFrameType : uint8_t {
    IntercomMetaFrameTypeChannelReady,
    IntercomMetaFrameTypeHeartbeat,
    IntercomMetaFrameTypeMax,
};

struct [[gnu::packed]] IntercomMetaFrame {
    IntercomMetaFrameType type;
    IntercomChannelId channel_id;  ///< The one that its sender has opened; 0 in a heartbeat.
};
static_assert(sizeof(IntercomMetaFrame) == 2);

/// Fills `frame` with as much of `data` as fits, and returns how much that was.
size_t intercom_build_frame(IntercomFrame* frame, IntercomChannelId channel_id, const void* data,
                            size_t data_size);

bool intercom_frame_is_valid(const IntercomFrame* frame);

/// Writes the whole frame to the log outputs, in hexadecimal.
void intercom_dump_frame(const IntercomFrame* frame);
