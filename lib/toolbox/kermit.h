/// The sending side of a Kermit file transfer: one file, block check 1, long packets, no windows.
///
/// The sender starts the transfer with `kermit_start` and then lives on what its receiver answers:
/// each complete, correctly checked packet fed in moves it one step. It reads the file and writes
/// to the line through the caller's `KermitIo`, on the caller's thread; it keeps no thread or timer
/// of its own, so a receiver that falls silent is the caller's to notice.
#pragma once

#include <cstddef>
#include <cstdint>

/// `src_file_read` gives `kKermitReadError` for a file that cannot be read; 0 is its end.
struct KermitIo {
    size_t (*src_file_read)(void* context, uint8_t* buffer, size_t length);
    size_t (*comms_send)(void* context, const uint8_t* buffer, size_t length);
};

inline constexpr size_t kKermitReadError = SIZE_MAX;

enum KermitFileTransferState : uint8_t {
    KermitFileTransferStateIdle,
    KermitFileTransferStateSyncParams,
    KermitFileTransferStateSendFileName,
    KermitFileTransferStateSendFileData,
    KermitFileTransferStateSendFileEof,
    KermitFileTransferStateSendBreak,
    KermitFileTransferStateDone,
};

enum KermitPacketType : uint8_t {
    KermitPacketTypeInit = 'S',
    KermitPacketTypeFile = 'F',
    KermitPacketTypeData = 'D',
    KermitPacketTypeEof = 'Z',
    KermitPacketTypeBreak = 'B',
    KermitPacketTypeAck = 'Y',
    KermitPacketTypeNak = 'N',
};

enum KermitPacketState : uint8_t {
    KermitPacketStateError,
    KermitPacketStateWaitMark,
    KermitPacketStateWaitLen,
    KermitPacketStateWaitSeq,
    KermitPacketStateWaitType,
    KermitPacketStateWaitContents,
    KermitPacketStateWaitChecksum,
    KermitPacketStateWaitEnd,
};

struct Kermit;

/// `io` and `context` must outlive the sender.
Kermit* kermit_alloc(const KermitIo* io, void* context);
void kermit_free(Kermit* kermit);

/// Back to Idle: sequence 0, the default lengths, nothing pending.
void kermit_reset_state(Kermit* kermit);

/// Sends the "S" packet, announcing that the receiver may wait `timeout_seconds` for a packet.
/// Only from Idle, which is checked; false when the packet could not be sent.
bool kermit_start(Kermit* kermit, uint8_t timeout_seconds);

/// Takes what the receiver sent. False once the transfer has failed; it then stays failed until it
/// is reset.
bool kermit_feed_serial_data(Kermit* kermit, const uint8_t* data, size_t length);

/// True from the start until the receiver acknowledged the "B" packet.
bool kermit_is_active(const Kermit* kermit);

KermitFileTransferState kermit_get_state(const Kermit* kermit);
