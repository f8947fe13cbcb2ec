#pragma once

#include <deque>
#include <optional>

#include "sim/chip/usb.h"
#include "sim/outside/packet.h"

namespace sim {

struct UsbRequest {
    uint8_t type;
    uint8_t request;
    uint16_t value = 0;
    uint16_t index = 0;
    uint16_t length = 0;  ///< An OUT request's data is that many zeros, at most 64.
};

/// A host's control transfers on endpoint 0, one after the other.
class UsbControlPipe {
public:
    /// Gets the data, or none if the device has stalled the request.
    using Done = std::function<void(std::optional<Packet>)>;

    explicit UsbControlPipe(UsbController& device) : device_(device) {}

    void submit(const UsbRequest& request, Done done);

    /// Forgets all transfers, without calling back.
    void cancel();

    /// Does the next transaction; false if there is none that the device is ready for.
    bool step();

private:
    enum class Stage { Setup, DataIn, DataOut, StatusIn, StatusOut };

    struct Transfer {
        UsbRequest request;
        Done done;
        Stage stage = Stage::Setup;
        Packet data;
    };

    void send_setup(Transfer& transfer);
    void finish(bool stalled);

    UsbController& device_;
    std::deque<Transfer> transfers_;
};

}  // namespace sim
