#include "lib/toolbox/kermit.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "Kermit";

constexpr uint8_t kMark = 0x01;
constexpr uint8_t kEnd = '\r';
constexpr uint8_t kControlPrefix = '#';
constexpr uint8_t kSequenceModulo = 64;
constexpr size_t kRadix = 95;

// The most we offer and the most we accept, whatever a receiver announces.
constexpr uint32_t kMaxPacketLength = 94;
constexpr uint32_t kMaxExtPacketLength = 9024;
// LEN, SEQ and TYPE in front of a normal packet's data, and its check behind it.
constexpr uint32_t kNormalOverhead = 3;
// The check behind an extended packet's data, which its LENX counts.
constexpr uint32_t kExtendedCheck = 1;
constexpr size_t kInitFields = 13;
// A receiver that keeps refusing one packet will not take it the tenth time either.
constexpr unsigned kMaxRetransmissions = 10;

constexpr std::string_view kFileName = "FIRMWA.RPS";

constexpr uint8_t tochar(uint32_t x) {
    return uint8_t(x + 32);
}
constexpr uint32_t unchar(uint8_t c) {
    return uint8_t(c - 32);
}

constexpr uint8_t block_check(uint32_t sum) {
    return tochar((sum + ((sum & 192) / 64)) & 63);
}

constexpr bool needs_prefix(uint8_t byte) {
    return (byte & 0x60) == 0 || byte == 0x7F || byte == kControlPrefix;
}

}  // namespace

struct Kermit {
    Kermit(const KermitIo* io, void* context) : io_(io), context_(context) { reset(); }

    void reset();
    bool start(uint8_t timeout_seconds);
    bool feed(const uint8_t* data, size_t length);
    KermitFileTransferState state() const { return transfer_; }

private:
    bool feed_byte(uint8_t byte);
    bool fail(KermitPacketState state = KermitPacketStateError);
    bool process_packet();
    bool on_ack();
    bool on_nak();
    bool take_parameters();

    bool send_normal(KermitPacketType type, std::basic_string_view<uint8_t> data);
    bool send_extended(KermitPacketType type, std::basic_string_view<uint8_t> data);
    bool send_packet(std::vector<uint8_t> packet);
    bool send_file_name();
    bool send_next_data();

    const KermitIo* io_;
    void* context_;

    uint32_t max_packet_length_ = kMaxPacketLength;
    uint32_t max_ext_packet_length_ = kMaxExtPacketLength;
    uint8_t seq_counter_ = 0;
    KermitFileTransferState transfer_ = KermitFileTransferStateIdle;
    std::vector<uint8_t> last_packet_;
    unsigned retransmissions_ = 0;
    bool failed_ = false;

    struct Rx {
        std::vector<uint8_t> contents;
        uint8_t type = 0;
        KermitPacketState state = KermitPacketStateWaitMark;
        uint8_t seq = 0;
        uint32_t len = 0;
        uint32_t sum = 0;
        uint8_t checksum = 0;
    } rx_;

    std::vector<uint8_t> raw_;  // the file's bytes that the next "D" packet carries
};

void Kermit::reset() {
    max_packet_length_ = kMaxPacketLength;
    max_ext_packet_length_ = kMaxExtPacketLength;
    seq_counter_ = 0;
    transfer_ = KermitFileTransferStateIdle;
    last_packet_.clear();
    retransmissions_ = 0;
    failed_ = false;
    rx_ = Rx{};
}

bool Kermit::start(uint8_t timeout_seconds) {
    daxo_check(transfer_ == KermitFileTransferStateIdle);
    transfer_ = KermitFileTransferStateSyncParams;
    const std::array<uint8_t, kInitFields> fields = {
        tochar(kMaxPacketLength),
        tochar(timeout_seconds),
        tochar(0),  // no padding
        0x40,       // the pad character, NUL, in its control encoding
        tochar(kEnd),
        kControlPrefix,
        'N',        // no eighth-bit prefixing
        '1',        // single-character block check
        ' ',        // no repeat counts
        tochar(2),  // long packets
        tochar(0),  // no sliding windows
        tochar(kMaxExtPacketLength / kRadix),
        tochar(kMaxExtPacketLength % kRadix),
    };
    if (send_normal(KermitPacketTypeInit, {fields.data(), fields.size()})) return true;
    return fail();
}

bool Kermit::feed(const uint8_t* data, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (failed_ || !feed_byte(data[i])) return false;
    }
    return !failed_;
}

bool Kermit::fail(KermitPacketState state) {
    failed_ = true;
    rx_.state = state;
    return false;
}

bool Kermit::feed_byte(uint8_t byte) {
    Rx& rx = rx_;
    switch (rx.state) {
    case KermitPacketStateWaitMark:
        if (byte == kMark) rx.state = KermitPacketStateWaitLen;
        return true;
    case KermitPacketStateWaitLen: {
        const uint32_t n = unchar(byte);
        if (n > max_packet_length_) {
            DAXO_LOG_E(kTag, "Invalid packet length: %u > %lu", unsigned(n),
                       (unsigned long)max_packet_length_);
            return fail();
        }
        if (!rx.contents.empty()) {
            DAXO_LOG_E(kTag, "Packet already allocated but not processed");
            return fail();
        }
        if (n < kNormalOverhead) {
            DAXO_LOG_E(kTag, "Invalid packet length: %u < 3", unsigned(n));
            return fail();
        }
        rx.len = n - kNormalOverhead;
        rx.contents.reserve(rx.len);
        rx.sum = byte;
        rx.state = KermitPacketStateWaitSeq;
        return true;
    }
    case KermitPacketStateWaitSeq:
        rx.seq = uint8_t(unchar(byte));
        rx.sum += byte;
        rx.state = KermitPacketStateWaitType;
        return true;
    case KermitPacketStateWaitType:
        rx.type = byte;
        rx.sum += byte;
        rx.state = rx.len == 0 ? KermitPacketStateWaitChecksum : KermitPacketStateWaitContents;
        return true;
    case KermitPacketStateWaitContents:
        // A CR inside the data is the end of a packet cut short; whatever follows belongs to no
        // packet that we can check.
        rx.contents.push_back(byte);
        rx.sum += byte;
        if (byte == kEnd) rx.state = KermitPacketStateError;
        if (rx.contents.size() == rx.len) rx.state = KermitPacketStateWaitChecksum;
        return true;
    case KermitPacketStateWaitChecksum:
        rx.checksum = byte;
        rx.state = KermitPacketStateWaitEnd;
        return true;
    case KermitPacketStateWaitEnd: {
        if (byte != kEnd) {
            DAXO_LOG_E(kTag, "Invalid end of packet");
            return fail();
        }
        rx.state = KermitPacketStateWaitMark;
        bool result = true;
        if (rx.checksum == block_check(rx.sum)) {
            result = process_packet();
        } else {
            DAXO_LOG_W(kTag, "Checksum mismatch");
        }
        rx.contents.clear();
        if (!result) failed_ = true;
        return result;
    }
    case KermitPacketStateError: break;
    }
    DAXO_LOG_E(kTag, "Error state");
    DAXO_LOG_E(kTag, "Invalid state: %d", int(rx.state));
    return fail();
}

bool Kermit::process_packet() {
    if (uint8_t((rx_.seq + 1) % kSequenceModulo) != seq_counter_) {
        DAXO_LOG_E(kTag, "Broken sequencing");
        return false;
    }
    switch (rx_.type) {
    case KermitPacketTypeNak: return on_nak();
    case KermitPacketTypeAck: return on_ack();
    default:
        DAXO_LOG_E(kTag, "Unsupported packet type: '%c' (%02xh)", rx_.type, rx_.type);
        return false;
    }
}

bool Kermit::on_nak() {
    DAXO_LOG_W(kTag, "NAK received, retransmitting last packet");
    if (last_packet_.empty()) {
        DAXO_LOG_E(kTag, "NAK received with no packet to retransmit");
        return false;
    }
    if (++retransmissions_ >= kMaxRetransmissions) {
        DAXO_LOG_E(kTag, "Packet refused %u times", retransmissions_);
        return false;
    }
    const size_t sent = io_->comms_send(context_, last_packet_.data(), last_packet_.size());
    return sent == last_packet_.size();
}

bool Kermit::on_ack() {
    last_packet_.clear();
    retransmissions_ = 0;
    switch (transfer_) {
    case KermitFileTransferStateSyncParams:
        if (!take_parameters()) return false;
        transfer_ = KermitFileTransferStateSendFileData;
        return send_file_name();
    case KermitFileTransferStateSendFileData: return send_next_data();
    case KermitFileTransferStateSendFileEof:
        transfer_ = KermitFileTransferStateSendBreak;
        return send_normal(KermitPacketTypeBreak, {});
    case KermitFileTransferStateSendBreak:
        transfer_ = KermitFileTransferStateDone;
        DAXO_LOG_I(kTag, "File transfer done");
        return true;
    default: DAXO_LOG_E(kTag, "Invalid state for ACK packet: %d", int(transfer_)); return false;
    }
}

// A receiver may add fields of its own behind the thirteen we sent; it may not leave ours out.
bool Kermit::take_parameters() {
    const std::vector<uint8_t>& fields = rx_.contents;
    if (fields.size() < kInitFields) {
        DAXO_LOG_E(kTag, "Invalid ACK packet size: %ld", long(fields.size()));
        return false;
    }
    max_packet_length_ = std::min(unchar(fields[0]), kMaxPacketLength);
    max_ext_packet_length_ =
        std::min(unchar(fields[11]) * uint32_t(kRadix) + unchar(fields[12]), kMaxExtPacketLength);
    DAXO_LOG_I(kTag, "Established max len: %ld, max ext len: %ld", long(max_packet_length_),
               long(max_ext_packet_length_));
    // The name must fit one packet, and a data packet must hold at least one prefixed byte.
    if (max_packet_length_ < kFileName.size() + kNormalOverhead ||
        max_ext_packet_length_ < 2 + kExtendedCheck) {
        DAXO_LOG_E(kTag, "Receiver's packets are too short");
        return false;
    }
    return true;
}

bool Kermit::send_file_name() {
    const auto* name = reinterpret_cast<const uint8_t*>(kFileName.data());
    return send_normal(KermitPacketTypeFile, {name, kFileName.size()});
}

bool Kermit::send_next_data() {
    // The worst case doubles every byte, and the packet must still fit.
    raw_.resize((max_ext_packet_length_ - kExtendedCheck) / 2);
    const size_t got = io_->src_file_read(context_, raw_.data(), raw_.size());
    if (got == kKermitReadError || got > raw_.size()) {
        DAXO_LOG_E(kTag, "File read error");
        return false;
    }
    if (got == 0) {
        DAXO_LOG_I(kTag, "EOF packet");
        transfer_ = KermitFileTransferStateSendFileEof;
        return send_normal(KermitPacketTypeEof, {});
    }
    std::vector<uint8_t> encoded;
    encoded.reserve(got * 2);
    for (size_t i = 0; i < got; ++i) {
        const uint8_t byte = raw_[i];
        if (needs_prefix(byte)) {
            encoded.push_back(kControlPrefix);
            encoded.push_back(byte == kControlPrefix ? byte : byte ^ 0x40);
        } else {
            encoded.push_back(byte);
        }
    }
    return send_extended(KermitPacketTypeData, {encoded.data(), encoded.size()});
}

bool Kermit::send_normal(KermitPacketType type, std::basic_string_view<uint8_t> data) {
    daxo_check(data.size() + kNormalOverhead <= max_packet_length_);
    std::vector<uint8_t> packet;
    packet.reserve(data.size() + 6);
    packet.push_back(kMark);
    packet.push_back(tochar(data.size() + kNormalOverhead));
    packet.push_back(tochar(seq_counter_));
    packet.push_back(type);
    packet.insert(packet.end(), data.begin(), data.end());
    uint32_t sum = 0;
    for (size_t i = 1; i < packet.size(); ++i) sum += packet[i];
    packet.push_back(block_check(sum));
    packet.push_back(kEnd);
    return send_packet(std::move(packet));
}

bool Kermit::send_extended(KermitPacketType type, std::basic_string_view<uint8_t> data) {
    const uint32_t counted = data.size() + kExtendedCheck;
    daxo_check(counted <= max_ext_packet_length_);
    std::vector<uint8_t> packet;
    packet.reserve(data.size() + 9);
    packet.push_back(kMark);
    packet.push_back(tochar(0));
    packet.push_back(tochar(seq_counter_));
    packet.push_back(type);
    packet.push_back(tochar(counted / kRadix));
    packet.push_back(tochar(counted % kRadix));
    uint32_t sum = 0;
    for (size_t i = 1; i < packet.size(); ++i) sum += packet[i];
    packet.push_back(block_check(sum));
    packet.insert(packet.end(), data.begin(), data.end());
    sum = 0;
    for (size_t i = 1; i < packet.size(); ++i) sum += packet[i];
    packet.push_back(block_check(sum));
    packet.push_back(kEnd);
    return send_packet(std::move(packet));
}

bool Kermit::send_packet(std::vector<uint8_t> packet) {
    seq_counter_ = (seq_counter_ + 1) % kSequenceModulo;
    DAXO_LOG_T(kTag, "Sending %d bytes", int(packet.size()));
    if (io_->comms_send(context_, packet.data(), packet.size()) != packet.size()) return false;
    last_packet_ = std::move(packet);
    return true;
}

Kermit* kermit_alloc(const KermitIo* io, void* context) {
    daxo_check(io && io->src_file_read && io->comms_send);
    return new Kermit(io, context);
}

void kermit_free(Kermit* kermit) {
    daxo_check(kermit);
    delete kermit;
}

void kermit_reset_state(Kermit* kermit) {
    daxo_check(kermit);
    kermit->reset();
}

bool kermit_start(Kermit* kermit, uint8_t timeout_seconds) {
    daxo_check(kermit);
    return kermit->start(timeout_seconds);
}

bool kermit_feed_serial_data(Kermit* kermit, const uint8_t* data, size_t length) {
    daxo_check(kermit);
    return kermit->feed(data, length);
}

bool kermit_is_active(const Kermit* kermit) {
    daxo_check(kermit);
    const KermitFileTransferState state = kermit->state();
    return state != KermitFileTransferStateIdle && state != KermitFileTransferStateDone;
}

KermitFileTransferState kermit_get_state(const Kermit* kermit) {
    daxo_check(kermit);
    return kermit->state();
}
