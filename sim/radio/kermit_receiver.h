/// The receiving side of a Kermit file transfer, as the co-processor's boot loader runs it: one
/// file, block check 1, long packets. It checks every packet and answers with an ACK or a NAK; a
/// duplicate of the last packet is acknowledged again.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sim {

class KermitReceiver {
public:
    /// What the receiver does to the packets that it would otherwise take.
    struct Faults {
        unsigned naks = 0;           ///< Refuses this many good data packets.
        unsigned spoiled = 0;        ///< Takes this many data packets as if their check were wrong.
        bool truncate_acks = false;  ///< Cuts every ACK short in front of its check.
    };

    /// Takes bytes from the line and returns what the receiver answers.
    std::vector<uint8_t> feed(std::span<const uint8_t> bytes);

    bool done() const { return done_; }
    const std::string& file_name() const { return file_name_; }
    const std::vector<uint8_t>& file() const { return file_; }
    unsigned naks_sent() const { return naks_sent_; }
    unsigned sender_max_length() const { return sender_max_length_; }

    Faults faults;

private:
    void take(uint8_t byte);
    void on_packet(uint8_t seq, uint8_t type, std::span<const uint8_t> data);
    void answer(uint8_t type, uint8_t seq, std::span<const uint8_t> data = {});
    void nak() { answer('N', expected_seq_); }
    std::vector<uint8_t> decode(std::span<const uint8_t> data) const;

    std::vector<uint8_t> packet_;  ///< From the byte behind the mark.
    bool in_packet_ = false;
    std::vector<uint8_t> out_;
    std::vector<uint8_t> last_answer_;
    uint8_t expected_seq_ = 0;
    bool long_packets_ = false;
    unsigned sender_max_length_ = 0;
    bool done_ = false;
    unsigned naks_sent_ = 0;
    std::string file_name_;
    std::vector<uint8_t> file_;
};

}  // namespace sim
