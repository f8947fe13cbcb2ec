/// The link to the radio co-processor: eleven channels over one serial port.
///
/// Each channel has one owner, which opens it, sends with `intercom_tx` and receives in a callback.
/// A failure of the link is final: its status says so, and only a reboot brings it back.
#pragma once

#include <cstddef>
#include <cstdint>

struct DaxoState;
struct Intercom;
struct IntercomChannel;

inline constexpr char RECORD_INTERCOM[] = "intercom";

/// The most that one frame carries, and so the largest record that arrives in one piece.
inline constexpr size_t kIntercomFrameDataSize = 1019;

enum IntercomChannelId : uint8_t {
    IntercomChannelIdInput,
    IntercomChannelIdWifiControl,
    IntercomChannelIdWifiData,
    IntercomChannelIdStatusLights,
    IntercomChannelIdCli,
    IntercomChannelIdBle,
    IntercomChannelIdCryptoBackup,
    IntercomChannelIdTlsCrypto,
    IntercomChannelIdMatter,
    IntercomChannelIdSlInfo,
    IntercomChannelIdDebug,
    IntercomChannelIdMax,
};

enum IntercomStatus : uint8_t {
    IntercomStatusOk,
    IntercomStatusUnknown,       ///< The handshake has not ended yet.
    IntercomStatusErrorSync,     ///< No co-processor, or one of another version.
    IntercomStatusErrorFraming,  ///< A corrupt frame came.
    IntercomStatusErrorTimeout,  ///< The co-processor did not take a frame within a second.
};

/// Gets the payload of one frame, which may be empty and has no particular alignment. `data` is
/// valid during the call only.
///
/// Runs on the link's receive thread, and no channel receives until it returns: copy, post and
/// leave. It must never wait for anything that needs the link.
using IntercomRxCallback = void (*)(const void* data, size_t data_size, void* context);

/// Announces the channel to the co-processor. Returns only once the link is up, which may be never;
/// a failure after the handshake ends the wait too. The callback may run before this returns; null
/// suits a channel that only sends. Opening again replaces the callback and announces it again.
IntercomChannel* intercom_channel_open(Intercom* instance, IntercomChannelId channel_id,
                                       IntercomRxCallback callback, void* context);

/// Waits for the co-processor to announce the channel, then sends `data`, which is not empty, in as
/// many frames as it takes. Frames of other threads may come between them. `timeout` is for the
/// whole call, in milliseconds.
///
/// Returns how many bytes were put into frames; the last of those may still be on its way.
size_t intercom_tx(IntercomChannel* channel, const void* data, size_t data_size, uint32_t timeout);

/// The observable `IntercomStatus`.
DaxoState* intercom_get_state(const Intercom* instance);

/// Changes the status. An error ends the link.
void intercom_set_status(Intercom* instance, IntercomStatus new_status);

/// The text that both sides exchange in the handshake: the build's commit.
const char* intercom_get_version_string();
