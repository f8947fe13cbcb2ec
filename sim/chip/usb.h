#pragma once

#include <span>

#include "ports/host/usb_registers.h"
#include "sim/machine.h"

namespace sim {

/// The USB device controller of ports/host/usb_registers.h. Its public calls are the bus, as a host
/// drives it: at high speed, a whole transfer at a time, with endpoints named by their address.
class UsbController : public Peripheral {
public:
    explicit UsbController(Machine& machine);

    /// The pull-up that tells a host that a device is there.
    Wire connected;
    /// An endpoint was armed or stalled.
    Signal<> endpoint_changed;

    void bus_reset();
    void suspend() { raise(USB_EVENT_SUSPEND); }
    void resume() { raise(USB_EVENT_RESUME); }
    void setup(std::span<const uint8_t, 8> packet);

    bool armed(uint8_t address) const { return at(address).state == USB_ARMED; }
    bool stalled(uint8_t address) const { return at(address).state == USB_STALLED; }

    /// Ends an armed endpoint's transfer.
    std::vector<uint8_t> in(uint8_t address);
    void out(uint8_t address, std::span<const uint8_t> data);

    uint32_t read(uint32_t offset, unsigned width) override;
    void write(uint32_t offset, uint32_t value, unsigned width) override;
    void reset() override;

private:
    struct Endpoint {
        uint32_t buffer = 0;
        uint32_t length = 0;
        uint32_t state = USB_CLOSED;

        uint8_t* memory() const { return reinterpret_cast<uint8_t*>(uintptr_t{buffer}); }
    };

    const Endpoint& at(uint8_t address) const { return endpoints_[usb_endpoint_index(address)]; }
    uint32_t& endpoint_register(uint32_t offset);
    void complete(uint8_t address, size_t length);
    void restart_control_endpoint();
    void raise(uint32_t events);

    Nvic& nvic_;
    uint32_t events_ = 0;
    uint32_t done_ = 0;
    std::array<uint32_t, 2> setup_{};
    std::array<Endpoint, kUsbEndpointCount> endpoints_{};
};

}  // namespace sim
