#pragma once

#include "sim/outside/dhcp_client.h"
#include "sim/outside/ncm.h"
#include "sim/outside/usb_control_pipe.h"

namespace sim {

/// The computer at the other end of the cable. It enumerates the device, binds its NCM driver,
/// takes a lease and then joins the link to its far side. With a TAP device the lease is left to
/// whoever owns that.
class UsbHost {
public:
    enum class Link { Down, Enumerating, Leasing, Up, Asleep };

    UsbHost(Machine& machine, UsbController& device, Wire& cable);

    Link link() const { return link_; }

    /// A sleeping computer suspends the bus and drops its connections.
    void set_asleep(bool asleep);

    // For tests, while the link is up.
    void control(const UsbRequest& request, UsbControlPipe::Done done);
    void send_frame(PacketView frame);
    void send_raw_block(Packet block);
    Signal<PacketView> frame_received;

private:
    void on_attachment_changed();
    void drop_network();
    void start_network();

    void reset_bus();
    void enumerate();
    void bind_driver(const Packet& configuration);
    void expect(const UsbRequest& request, std::function<void(const Packet&)> then = {});

    void wake();
    void transact();
    std::optional<size_t> receive_notification();
    std::optional<size_t> receive_block();
    std::optional<size_t> send_block();

    UsbController& device_;
    Wire& cable_;
    const bool takes_lease_;
    Link link_ = Link::Down;

    Timer debounce_;
    Timer reset_recovery_;
    Timer next_transaction_;
    UsbControlPipe control_{device_};

    NcmFunction function_;
    DhcpClient::Mac mac_{};
    FlowQueue frames_;  ///< What the computer's network stack has queued for the device.
    std::deque<Packet> raw_blocks_;
    uint16_t sequence_ = 0;

    DhcpClient dhcp_;
    std::unique_ptr<FarSide> far_side_;
};

}  // namespace sim
