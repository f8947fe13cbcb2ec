/*
 * Keeps the USB registers between two callers: the bus side ends transfers and raises events,
 * while the firmware arms endpoints and collects results through `read` and `write`. A transfer
 * begins when the firmware sets STATE to `USB_ARMED`, which `endpoint_changed` announces, and ends
 * in `complete`, which makes the endpoint idle so that it can be armed again. What the firmware
 * has yet to read stays in `events_` and `done_`, and `raise` keeps the interrupt line up while
 * either has a bit set.
 */
#include "sim/chip/usb.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "sim/fail.h"
#include "targets/k21/chip/irq.h"

namespace sim {
namespace {

constexpr uint32_t kFirstEndpoint = offsetof(UsbRegisters, ENDPOINT);
constexpr uint32_t kEndpointSize = sizeof(UsbRegisters::Endpoint);

}  // namespace

UsbController::UsbController(Machine& machine)
    : Peripheral(machine.bus, "USB", USB.address, sizeof(UsbRegisters), RCC_GATE_OTG_HS),
      nvic_(machine.core.nvic) {}

void UsbController::bus_reset() {
    // Closes every endpoint and drops completions from before the reset. Only the control endpoint
    // is then made idle, as `write` ignores the arming of a closed one.
    endpoints_ = {};
    events_ = done_ = 0;
    restart_control_endpoint();
    raise(USB_EVENT_RESET);
}

void UsbController::setup(std::span<const uint8_t, 8> packet) {
    memcpy(setup_.data(), packet.data(), packet.size());
    // Ends whatever the control endpoint still had armed, so that the firmware can arm it for the
    // new request without `write` failing.
    restart_control_endpoint();
    raise(USB_EVENT_SETUP);
}

std::vector<uint8_t> UsbController::in(uint8_t address) {
    const Endpoint& endpoint = at(address);
    complete(address, endpoint.length);
    return {endpoint.memory(), endpoint.memory() + endpoint.length};
}

void UsbController::out(uint8_t address, std::span<const uint8_t> data) {
    const Endpoint& endpoint = at(address);
    if (data.size() > endpoint.length) {
        fail(name(), "%zu bytes arrived for a buffer of %u", data.size(), endpoint.length);
    }
    std::ranges::copy(data, endpoint.memory());
    // LENGTH turns from the buffer's size into the count received: 10 bytes into a buffer of 64
    // leave 10 there.
    complete(address, data.size());
}

void UsbController::complete(uint8_t address, size_t length) {
    const unsigned index = usb_endpoint_index(address);
    endpoints_[index].length = length;
    endpoints_[index].state = USB_IDLE;
    done_ |= bit(index);
    raise(0);
}

void UsbController::restart_control_endpoint() {
    for (uint8_t address : {0x00, 0x80}) endpoints_[usb_endpoint_index(address)].state = USB_IDLE;
}

void UsbController::raise(uint32_t events) {
    events_ |= events;
    nvic_.set_line(IRQ_OTG_HS, events_ || done_);
}

uint32_t& UsbController::endpoint_register(uint32_t offset) {
    if (offset < kFirstEndpoint) unknown_register(offset);
    Endpoint& endpoint = endpoints_[(offset - kFirstEndpoint) / kEndpointSize];
    switch ((offset - kFirstEndpoint) % kEndpointSize) {
    case offsetof(UsbRegisters::Endpoint, BUFFER): return endpoint.buffer;
    case offsetof(UsbRegisters::Endpoint, LENGTH): return endpoint.length;
    default: return endpoint.state;
    }
}

uint32_t UsbController::read(uint32_t offset, unsigned) {
    uint32_t value;
    switch (offset) {
    case offsetof(UsbRegisters, EVENTS): value = std::exchange(events_, 0); break;
    case offsetof(UsbRegisters, DONE): value = std::exchange(done_, 0); break;
    case offsetof(UsbRegisters, SETUP[0]): return setup_[0];
    case offsetof(UsbRegisters, SETUP[1]): return setup_[1];
    default: return endpoint_register(offset);
    }
    // Reading took the bits away, so the line falls here unless the other register still holds
    // some.
    raise(0);
    return value;
}

void UsbController::write(uint32_t offset, uint32_t value, unsigned) {
    if (offset == offsetof(UsbRegisters, CONNECT)) return connected.set(value);

    uint32_t& word = endpoint_register(offset);
    if ((offset - kFirstEndpoint) % kEndpointSize != offsetof(UsbRegisters::Endpoint, STATE)) {
        word = value;
        return;
    }
    if (value == USB_ARMED && word == USB_ARMED) fail(name(), "a busy endpoint was armed");
    // No fault: the firmware may not have heard yet of the bus reset that closed it.
    if (value == USB_ARMED && word == USB_CLOSED) return;
    // Stored before it is announced: a listener may ask `armed` or `stalled` at once.
    word = value;
    endpoint_changed();
}

void UsbController::reset() {
    endpoints_ = {};
    events_ = done_ = 0;
    raise(0);
    connected.set(false);
}

}  // namespace sim
