/// CDC-NCM as a host speaks it: the function's descriptors and its 16-bit transfer blocks.
#pragma once

#include "sim/outside/flow_queue.h"

namespace sim {

struct NcmFunction {
    uint8_t control_interface = 0;
    uint8_t data_interface = 0;
    uint8_t mac_string = 0;
    uint8_t notification_endpoint = 0;
    uint8_t in_endpoint = 0;
    uint8_t out_endpoint = 0;
    uint16_t longest_frame = 0;

    // From the answer to GET_NTB_PARAMETERS.
    size_t longest_out_block = 0;
    size_t most_out_frames = 0;

    /// Fails unless the configuration has such a function.
    static NcmFunction find(PacketView configuration);
    void set_block_parameters(PacketView parameters);

    /// Takes as many frames off the queue as one block holds, in the queue's order.
    Packet pack(FlowQueue& frames, uint16_t sequence) const;

    /// Views into `block`. Fails if it is malformed.
    static std::vector<PacketView> unpack(PacketView block);
};

}  // namespace sim
