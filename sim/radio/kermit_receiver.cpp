/*
 * Reassembles Kermit packets from a byte stream, checks them and collects a file from them. feed()
 * passes bytes to take(), which hands complete packets to on_packet(); replies gather in out_
 * until feed() returns them. State survives between calls, so a packet may be split anywhere.
 * expected_seq_ moves on only when an ACK is written, and last_answer_ keeps that ACK for a
 * repeated packet.
 */
#include "sim/radio/kermit_receiver.h"

#include <array>
#include <utility>

namespace sim {
namespace {

constexpr uint8_t kMark = 0x01;
constexpr uint8_t kPrefix = '#';
constexpr size_t kRadix = 95;
constexpr unsigned kMaxLength = 94;
constexpr unsigned kMaxLongLength = 9024;

constexpr uint8_t tochar(unsigned x) {
    return uint8_t(x + 32);
}
// The cast wraps, so a control character gives a large number: 0x0D becomes 237, which take()
// refuses as a LEN.
constexpr unsigned unchar(uint8_t c) {
    return uint8_t(c - 32);
}

// Adds bits 6 and 7 of the sum to its low six bits. A sum of 197 gives 197 + 3 = 200, then 200 &
// 63 = 8, sent as '('.
uint8_t check_of(std::span<const uint8_t> bytes) {
    unsigned sum = 0;
    for (uint8_t byte : bytes) sum += byte;
    return tochar((sum + ((sum & 192) / 64)) & 63);
}

}  // namespace

std::vector<uint8_t> KermitReceiver::feed(std::span<const uint8_t> bytes) {
    for (uint8_t byte : bytes) take(byte);
    return std::exchange(out_, {});
}

// A packet ends at its length; a mark inside one starts the next, as a line that dropped bytes
// would have it.
void KermitReceiver::take(uint8_t byte) {
    if (byte == kMark) {
        if (in_packet_) nak();
        in_packet_ = true;
        packet_.clear();
        return;
    }
    if (!in_packet_) return;
    packet_.push_back(byte);

    // LEN SEQ TYPE ... CHECK, or blank LEN, SEQ TYPE LENX1 LENX2 HCHECK ... CHECK.
    const unsigned length = unchar(packet_[0]);
    size_t total;
    if (length != 0) {
        if (length < 3 || length > kMaxLength) {
            in_packet_ = false;
            return nak();
        }
        total = 1 + length;
    } else {
        if (packet_.size() < 6) return;
        // The header has its own check, so a damaged length is refused before take() waits for up
        // to 9024 more bytes.
        if (check_of({packet_.data(), 5}) != packet_[5]) {
            in_packet_ = false;
            return nak();
        }
        const unsigned counted = unchar(packet_[3]) * kRadix + unchar(packet_[4]);
        if (counted < 1 || counted > kMaxLongLength) {
            in_packet_ = false;
            return nak();
        }
        // The count covers data and check but not the six header bytes: digits '!' and '%' mean 1
        // * 95 + 5 = 100, so 106 in all.
        total = 6 + counted;
    }
    if (packet_.size() < total) return;

    in_packet_ = false;
    const size_t header = length != 0 ? 3 : 6;
    const std::span<const uint8_t> covered{packet_.data(), total - 1};
    const bool spoiled = packet_[2] == 'D' && faults.spoiled > 0;
    if (spoiled) --faults.spoiled;
    if (spoiled || check_of(covered) != packet_[total - 1]) return nak();
    on_packet(uint8_t(unchar(packet_[1])), packet_[2],
              {packet_.data() + header, total - 1 - header});
}

void KermitReceiver::on_packet(uint8_t seq, uint8_t type, std::span<const uint8_t> data) {
    if (done_) return;
    // A sender repeats a packet when its ACK was lost. Giving the old ACK again keeps the data
    // from being appended twice. When 0 is expected, the previous number is 63; before the first
    // ACK, last_answer_ is empty and 63 gets a NAK.
    if (seq == uint8_t((expected_seq_ + 63) % 64) && !last_answer_.empty()) {
        out_.insert(out_.end(), last_answer_.begin(), last_answer_.end());
        return;
    }
    if (seq != expected_seq_) return nak();
    if (type == 'D' && faults.naks > 0) {
        --faults.naks;
        return nak();
    }
    switch (type) {
    case 'S': {
        sender_max_length_ = data.empty() ? 80 : unchar(data[0]);
        long_packets_ = data.size() > 9 && (unchar(data[9]) & 2);
        // The protocol fixes the positions. Entry 9 holds the capability bits, where 2 stands for
        // long packets, and the last two give 9024 as the digits 94 and 94.
        const std::array<uint8_t, 13> fields = {tochar(kMaxLength),
                                                tochar(5),
                                                tochar(0),
                                                0x40,
                                                tochar('\r'),
                                                kPrefix,
                                                'N',
                                                '1',
                                                ' ',
                                                tochar(long_packets_ ? 2 : 0),
                                                tochar(0),
                                                tochar(kMaxLongLength / kRadix),
                                                tochar(kMaxLongLength % kRadix)};
        return answer('Y', seq, fields);
    }
    case 'F':
        file_name_.assign(data.begin(), data.end());
        file_.clear();
        return answer('Y', seq);
    case 'D': {
        const std::vector<uint8_t> bytes = decode(data);
        file_.insert(file_.end(), bytes.begin(), bytes.end());
        return answer('Y', seq);
    }
    case 'Z': return answer('Y', seq);
    case 'B':
        answer('Y', seq);
        done_ = true;
        return;
    default: return answer('E', seq);
    }
}

void KermitReceiver::answer(uint8_t type, uint8_t seq, std::span<const uint8_t> data) {
    // The length counts sequence, type and check besides the data, so a bare ACK has 3, sent as
    // '#'.
    std::vector<uint8_t> packet{kMark, tochar(data.size() + 3), tochar(seq), type};
    packet.insert(packet.end(), data.begin(), data.end());
    packet.push_back(check_of({packet.data() + 1, packet.size() - 1}));
    packet.push_back('\r');
    if (type == 'Y') {
        expected_seq_ = (seq + 1) % 64;
        // Stored before the cut below, so a repeated packet gets the whole ACK.
        last_answer_ = packet;
        if (faults.truncate_acks) packet.erase(packet.end() - 2, packet.end() - 1);
    } else if (type == 'N') {
        ++naks_sent_;
    }
    out_.insert(out_.end(), packet.begin(), packet.end());
}

std::vector<uint8_t> KermitReceiver::decode(std::span<const uint8_t> data) const {
    std::vector<uint8_t> bytes;
    bytes.reserve(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        uint8_t byte = data[i];
        if (byte == kPrefix && i + 1 < data.size()) {
            byte = data[++i];
            // The top bit is left out of the range test but kept in the byte. "#M" becomes 0x0D,
            // "##" becomes '#', and a lone prefix at the end is taken as it is.
            const uint8_t low = byte & 0x7F;
            if (low >= 0x3F && low <= 0x5F) byte ^= 0x40;
        }
        bytes.push_back(byte);
    }
    return bytes;
}

}  // namespace sim
