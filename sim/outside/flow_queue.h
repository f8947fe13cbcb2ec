/// The computer's queue of frames for the device's interface.
#pragma once

#include <array>
#include <deque>

#include "sim/outside/packet.h"

namespace sim {

/// A Linux computer queues what an interface is to send by flow and serves the flows in turn, a
/// flow that has just become active first: a new connection's SYN or lone request leaves before
/// the backlog of a bulk transfer, not behind all of it. Here a flow is a hash of the protocol,
/// addresses and ports of TCP and UDP over IPv4; every other frame, ARP among them, is of one
/// further flow. A turn is one frame here, where Linux gives a flow a full frame's bytes: for the
/// waits that the device sees, near enough.
class FlowQueue {
public:
    /// All flows together hold no more; the longest then loses its oldest frame, as on Linux.
    static constexpr size_t kLongest = 1000;

    /// Queues a copy of `frame`.
    void push(PacketView frame);

    /// The frame that leaves next, or null when none waits. It stays queued.
    const Packet* next();
    /// Takes the frame that `next` showed off the queue. There must be one.
    Packet take();

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear();

private:
    static constexpr size_t kBuckets = 1024;

    struct Flow {
        std::deque<Packet> frames;
        bool is_listed = false;
    };

    Flow& flow_of(PacketView frame);
    void drop_from_longest();
    /// Where the flow whose turn it is stands first.
    std::deque<Flow*>& turn() { return new_flows_.empty() ? old_flows_ : new_flows_; }

    std::array<Flow, kBuckets + 1> flows_;  ///< The last holds the frames of no hashed flow.
    std::deque<Flow*> new_flows_;
    std::deque<Flow*> old_flows_;
    size_t size_ = 0;
};

}  // namespace sim
