/*
 * Finds a device's NCM function among its USB descriptors and converts between Ethernet frames and
 * 16-bit transfer blocks. `find` fills in the interfaces and endpoints, and `set_block_parameters`
 * must follow before `pack`, whose limits are zero until then. `pack` drains frames from the queue
 * into one block, while `unpack` needs no state and returns views that live only as long as the
 * block's bytes. Malformed input ends in `fail` rather than in a partial result.
 */
#include "sim/outside/ncm.h"

#include "sim/fail.h"

namespace sim {
namespace {

constexpr char kName[] = "USB host";

constexpr uint8_t kInterfaceDescriptor = 4;
constexpr uint8_t kEndpointDescriptor = 5;
constexpr uint8_t kClassDescriptor = 0x24;
constexpr uint8_t kUnionSubtype = 0x06;
constexpr uint8_t kEthernetSubtype = 0x0F;
constexpr uint16_t kNcmClassAndSubclass = 0x020D;
constexpr uint8_t kInterruptEndpoint = 3;

constexpr uint32_t kHeaderSignature = 0x484D434E;  // "NCMH"
constexpr uint32_t kTableSignature = 0x304D434E;   // "NCM0"
constexpr size_t kHeaderSize = 12;
constexpr size_t kTableHeadSize = 8;
constexpr size_t kEntrySize = 4;

// Rounds up to a multiple of four: 61 becomes 64, and 64 stays.
constexpr size_t aligned(size_t size) {
    return (size + 3) / 4 * 4;
}

/// With the entry of zeros that ends it.
constexpr size_t table_size(size_t frame_count) {
    // Two frames need 8 + 3 * 4 = 20 bytes.
    return kTableHeadSize + (frame_count + 1) * kEntrySize;
}

}  // namespace

NcmFunction NcmFunction::find(PacketView configuration) {
    NcmFunction function;
    bool is_ncm = false;
    for (PacketView rest = configuration; !rest.empty(); rest = rest.subspan(rest[0])) {
        // A length below 2 would leave out the type byte, and a length of 0 would keep the loop on
        // the same descriptor for ever.
        if (rest[0] < 2 || rest[0] > rest.size()) fail(kName, "a descriptor's length is wrong");
        const auto field = [&](size_t at, size_t size = 1) {
            return little_endian(rest, at, size);
        };
        if (field(1) == kInterfaceDescriptor) {
            // Accumulates, because interface descriptors of other classes may follow the one that
            // matches.
            is_ncm |= big_endian(rest, 5, 2) == kNcmClassAndSubclass;
        } else if (field(1) == kClassDescriptor && field(2) == kUnionSubtype) {
            function.control_interface = field(3);
            function.data_interface = field(4);
        } else if (field(1) == kClassDescriptor && field(2) == kEthernetSubtype) {
            function.mac_string = field(3);
            function.longest_frame = field(8, 2);
        } else if (field(1) == kEndpointDescriptor && field(3) == kInterruptEndpoint) {
            function.notification_endpoint = field(2);
        } else if (field(1) == kEndpointDescriptor) {
            (field(2) & 0x80 ? function.in_endpoint : function.out_endpoint) = field(2);
        }
    }
    // Endpoint 0 is the control pipe and string index 0 means no string, so zero can stand for
    // "not found" here.
    if (!is_ncm || !function.in_endpoint || !function.out_endpoint || !function.mac_string) {
        fail(kName, "the device has no NCM function");
    }
    return function;
}

void NcmFunction::set_block_parameters(PacketView parameters) {
    longest_out_block = little_endian(parameters, 16, 4);
    most_out_frames = little_endian(parameters, 26, 2);
    // Zero means that the device sets no limit; taken literally, it would keep `pack` from taking
    // any frame.
    if (most_out_frames == 0) most_out_frames = SIZE_MAX;
}

// There must be a frame queued, and the first must fit: with nothing taken, this fails instead of
// returning an empty block.
Packet NcmFunction::pack(FlowQueue& frames, uint16_t sequence) const {
    std::vector<Packet> taken;
    size_t payload = 0;
    for (const Packet* next; taken.size() < most_out_frames && (next = frames.next());) {
        const size_t more = aligned(next->size());
        // Counts the table as it would be with this frame added, and checks before `take`, so a
        // frame that does not fit stays queued for the next block.
        if (kHeaderSize + table_size(taken.size() + 1) + payload + more > longest_out_block) break;
        payload += more;
        taken.push_back(frames.take());
    }
    if (taken.empty()) fail(kName, "the device's blocks cannot hold a frame");

    // Frames of 60 and 61 bytes give a table of 20, so they start at 32 and 92, and the block is
    // 32 + 60 + 64 = 156 bytes long.
    size_t frame_at = kHeaderSize + table_size(taken.size());
    Packet block;
    block.reserve(frame_at + payload);
    const auto append_pair = [&](uint16_t first, uint16_t second) {
        append_little_endian(block, first, 2);
        append_little_endian(block, second, 2);
    };
    append_little_endian(block, kHeaderSignature, 4);
    append_pair(kHeaderSize, sequence);
    append_pair(frame_at + payload, kHeaderSize);
    append_little_endian(block, kTableSignature, 4);
    append_pair(table_size(taken.size()), 0);
    for (const Packet& frame : taken) {
        // The entry has the frame's true size; only the next offset includes the padding.
        append_pair(frame_at, frame.size());
        frame_at += aligned(frame.size());
    }
    append_pair(0, 0);
    for (const Packet& frame : taken) {
        append(block, frame);
        block.resize(aligned(block.size()));
    }
    return block;
}

std::vector<PacketView> NcmFunction::unpack(PacketView block) {
    const size_t table = little_endian(block, 10, 2);
    if (little_endian(block, 0, 4) != kHeaderSignature ||
        little_endian(block, 8, 2) != block.size() ||
        little_endian(block, table, 4) != kTableSignature) {
        fail(kName, "a malformed block of %zu bytes", block.size());
    }
    std::vector<PacketView> frames;
    for (size_t entry = table + kTableHeadSize;; entry += kEntrySize) {
        const size_t at = little_endian(block, entry, 2);
        const size_t size = little_endian(block, entry + 2, 2);
        // Bytes past the end read as 0, so a table without its closing entry also ends here.
        if (at == 0 || size == 0) return frames;
        if (at + size > block.size()) fail(kName, "a frame lies outside its block");
        frames.push_back(block.subspan(at, size));
    }
}

}  // namespace sim
