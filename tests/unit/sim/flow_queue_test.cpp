// The computer's queue for the device: flows served in turn.
#include "sim/outside/flow_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sim/outside/ncm.h"

namespace {

using sim::ipv4;

constexpr uint8_t kTcp = 6;
constexpr uint8_t kUdp = 17;
constexpr uint8_t kIcmp = 1;

struct Flow {
    uint16_t ether_type = sim::kEtherTypeIpv4;
    uint8_t protocol = kTcp;
    sim::Ipv4 source = ipv4(10, 0, 4, 2);
    sim::Ipv4 destination = ipv4(10, 0, 4, 20);
    uint16_t source_port = 80;
    uint16_t destination_port = 50000;
};

/// A frame of `flow` whose last two bytes tell it apart from the flow's others.
sim::Packet frame(const Flow& flow, uint16_t mark) {
    sim::Packet bytes(sim::kEtherTypeAt, 0x02);
    sim::append_big_endian(bytes, flow.ether_type, 2);
    sim::append_big_endian(bytes, 0x4500, 2);
    sim::append_big_endian(bytes, 20 + 8 + 2, 2);  // The total length.
    sim::append_big_endian(bytes, 0, 4);           // Identification, no fragment.
    sim::append_big_endian(bytes, 64 << 8 | flow.protocol, 2);
    sim::append_big_endian(bytes, 0, 2);
    sim::append_big_endian(bytes, flow.source, 4);
    sim::append_big_endian(bytes, flow.destination, 4);
    sim::append_big_endian(bytes, flow.source_port, 2);
    sim::append_big_endian(bytes, flow.destination_port, 2);
    sim::append_big_endian(bytes, 0, 4);
    sim::append_big_endian(bytes, mark, 2);
    return bytes;
}

uint16_t mark_of(const sim::Packet& frame) {
    return sim::big_endian(frame, frame.size() - 2, 2);
}

/// Everything queued, in the order in which it leaves.
std::vector<sim::Packet> drain(sim::FlowQueue& queue) {
    std::vector<sim::Packet> frames;
    while (queue.next()) frames.push_back(queue.take());
    return frames;
}

constexpr Flow kBulk{};
constexpr uint16_t kProbe = 0xBEEF;

struct Newcomer {
    const char* name;
    Flow flow;
    bool is_another_flow;
};

const Newcomer kNewcomers[] = {
    {"another port", {.destination_port = 50001}, true},
    {"another address", {.source = ipv4(10, 0, 4, 3)}, true},
    {"the same ports over UDP", {.protocol = kUdp}, true},
    {"ICMP", {.protocol = kIcmp}, true},
    {"ARP", {.ether_type = sim::kEtherTypeArp}, true},
    {"the bulk flow itself", kBulk, false},
};

// A probe's request behind a bulk transfer's backlog waits for a frame or two of it, not for all.
TEST(FlowQueue, AFlowThatBecomesActiveLeavesBeforeTheBacklogOfAnother) {
    constexpr uint16_t kBacklog = 300;
    for (const Newcomer& newcomer : kNewcomers) {
        SCOPED_TRACE(newcomer.name);
        sim::FlowQueue queue;
        for (uint16_t mark = 0; mark < kBacklog; ++mark) queue.push(frame(kBulk, mark));
        queue.push(frame(newcomer.flow, kProbe));

        const std::vector<sim::Packet> frames = drain(queue);
        ASSERT_EQ(frames.size(), kBacklog + 1u);
        std::vector<uint16_t> bulk;
        size_t probe_at = 0;
        for (size_t at = 0; at < frames.size(); ++at) {
            if (mark_of(frames[at]) == kProbe) probe_at = at;
            if (mark_of(frames[at]) != kProbe) bulk.push_back(mark_of(frames[at]));
        }
        EXPECT_EQ(probe_at < 3, newcomer.is_another_flow) << "left as frame " << probe_at;
        EXPECT_TRUE(std::ranges::is_sorted(bulk)) << "the bulk flow's frames changed order";
        EXPECT_TRUE(queue.empty());
    }
}

// Two busy flows share the device's link frame for frame, each in its own order.
TEST(FlowQueue, BusyFlowsTakeTurns) {
    constexpr Flow kOther{.source_port = 443};
    sim::FlowQueue queue;
    for (uint16_t mark = 0; mark < 10; ++mark) {
        queue.push(frame(kBulk, mark));
        queue.push(frame(kOther, 100 + mark));
    }
    std::vector<uint16_t> marks;
    for (const sim::Packet& sent : drain(queue)) marks.push_back(mark_of(sent));
    for (size_t at = 0; at + 1 < marks.size(); at += 2) {
        EXPECT_EQ(marks[at] + 100, marks[at + 1]) << "at " << at;
    }
}

// When full the longest flow loses its oldest frame, and a newcomer still gets in.
TEST(FlowQueue, AFullQueueDropsFromItsLongestFlow) {
    sim::FlowQueue queue;
    for (uint16_t mark = 0; mark < sim::FlowQueue::kLongest + 5; ++mark) {
        queue.push(frame(kBulk, mark));
    }
    queue.push(frame({.destination_port = 50001}, kProbe));
    EXPECT_EQ(queue.size(), sim::FlowQueue::kLongest);

    const std::vector<sim::Packet> frames = drain(queue);
    ASSERT_EQ(frames.size(), sim::FlowQueue::kLongest);
    EXPECT_EQ(mark_of(frames[0]), 6);
    EXPECT_EQ(mark_of(frames[1]), kProbe);
    EXPECT_EQ(mark_of(frames.back()), sim::FlowQueue::kLongest + 4);
}

// A block takes what fits, by count or by size, and leaves the rest queued in order.
TEST(FlowQueue, ABlockTakesTheFramesThatFit) {
    struct Limit {
        size_t longest_block;
        size_t most_frames;
        size_t packed;
    };
    // 12 bytes of header, a table of 8 and 4 for each frame and the end, 44 for each frame.
    for (const Limit limit : {Limit{2048, 3, 3}, Limit{12 + 8 + 3 * 4 + 2 * 44, 10, 2}}) {
        SCOPED_TRACE(limit.longest_block);
        sim::NcmFunction function;
        function.longest_out_block = limit.longest_block;
        function.most_out_frames = limit.most_frames;
        sim::FlowQueue queue;
        for (uint16_t mark = 0; mark < 5; ++mark) queue.push(frame(kBulk, mark));

        const sim::Packet block = function.pack(queue, 7);
        const std::vector<sim::PacketView> frames = sim::NcmFunction::unpack(block);
        ASSERT_EQ(frames.size(), limit.packed);
        for (uint16_t mark = 0; mark < limit.packed; ++mark) {
            EXPECT_EQ(sim::Packet(frames[mark].begin(), frames[mark].end()), frame(kBulk, mark));
        }
        EXPECT_EQ(mark_of(*queue.next()), limit.packed);
        EXPECT_EQ(queue.size(), 5 - limit.packed);
    }
}

}  // namespace
