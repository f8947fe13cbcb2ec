#include "sim/outside/flow_queue.h"

#include <algorithm>

#include "sim/fail.h"

namespace sim {
namespace {

constexpr uint8_t kTcp = 6;
constexpr uint8_t kUdp = 17;
constexpr size_t kIpv4Protocol = 9;
constexpr size_t kIpv4Addresses = 12;
constexpr uint32_t kFragmentBits = 0x3FFF;  ///< More fragments, and the offset.

/// FNV-1a: the same buckets on every run, so that a paused simulator stays repeatable.
uint32_t hash(PacketView bytes) {
    uint32_t hash = 2166136261;
    for (const uint8_t byte : bytes) hash = (hash ^ byte) * 16777619;
    return hash;
}

}  // namespace

FlowQueue::Flow& FlowQueue::flow_of(PacketView frame) {
    Flow& others = flows_.back();
    if (big_endian(frame, kEtherTypeAt, 2) != kEtherTypeIpv4) return others;
    const PacketView ip = frame.subspan(std::min(frame.size(), kEthernetHeaderSize));
    const size_t header = (big_endian(ip, 0, 1) & 0xF) * 4;
    const uint8_t protocol = big_endian(ip, kIpv4Protocol, 1);
    // Only a datagram's first fragment has the ports, so every fragment goes with the others and
    // its parts stay in order.
    if ((protocol != kTcp && protocol != kUdp) || big_endian(ip, 6, 2) & kFragmentBits) {
        return others;
    }
    Packet key{protocol};
    append_big_endian(key, big_endian(ip, kIpv4Addresses, 4), 4);
    append_big_endian(key, big_endian(ip, kIpv4Addresses + 4, 4), 4);
    append_big_endian(key, big_endian(ip, header, 4), 4);  // Both ports.
    return flows_[hash(key) % kBuckets];
}

void FlowQueue::push(PacketView frame) {
    Flow& flow = flow_of(frame);
    flow.frames.emplace_back(frame.begin(), frame.end());
    ++size_;
    if (!flow.is_listed) {
        flow.is_listed = true;
        new_flows_.push_back(&flow);
    }
    if (size_ > kLongest) drop_from_longest();
}

void FlowQueue::drop_from_longest() {
    Flow* longest = nullptr;
    for (const auto* flows : {&new_flows_, &old_flows_}) {
        for (Flow* flow : *flows) {
            if (!longest || flow->frames.size() > longest->frames.size()) longest = flow;
        }
    }
    longest->frames.pop_front();
    --size_;
}

const Packet* FlowQueue::next() {
    while (!new_flows_.empty() || !old_flows_.empty()) {
        Flow* flow = turn().front();
        if (!flow->frames.empty()) return &flow->frames.front();
        flow->is_listed = false;
        turn().pop_front();
    }
    return nullptr;
}

Packet FlowQueue::take() {
    if (!next()) fail("USB host", "no frame is queued");
    const bool is_new = !new_flows_.empty();
    Flow* flow = turn().front();
    turn().pop_front();
    Packet frame = std::move(flow->frames.front());
    flow->frames.pop_front();
    --size_;
    // A new flow that has emptied still waits one round among the old before it can be new
    // again, so that a flow which sends a frame at a time does not go first every time.
    if (!flow->frames.empty() || (is_new && !old_flows_.empty())) {
        old_flows_.push_back(flow);
    } else {
        flow->is_listed = false;
    }
    return frame;
}

void FlowQueue::clear() {
    for (const auto* flows : {&new_flows_, &old_flows_}) {
        for (Flow* flow : *flows) *flow = {};
    }
    new_flows_.clear();
    old_flows_.clear();
    size_ = 0;
}

}  // namespace sim
