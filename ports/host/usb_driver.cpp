// TinyUSB's driver for the simulated chip's controller.
#include <device/dcd.h>

#include <bit>

#include "ports/host/usb_registers.h"
#include "targets/k21/chip/cortex.h"
#include "targets/k21/chip/irq.h"

namespace {

// Passed with each event below, since dcd_int_handler reports from the controller's interrupt.
constexpr bool kInInterrupt = true;

UsbRegisters::Endpoint& endpoint(uint8_t address) {
    return USB->ENDPOINT[usb_endpoint_index(address)];
}

}  // namespace

bool dcd_init(uint8_t port, const tusb_rhport_init_t*) {
    dcd_connect(port);
    return true;
}

void dcd_connect(uint8_t) {
    USB->CONNECT.write(1);
}

void dcd_disconnect(uint8_t) {
    USB->CONNECT.write(0);
}

void dcd_int_enable(uint8_t) {
    nvic_enable(IRQ_OTG_HS);
}

void dcd_int_disable(uint8_t) {
    nvic_disable(IRQ_OTG_HS);
}

void dcd_int_handler(uint8_t port) {
    // Reading clears the register, so this one copy serves the four tests below. The order of the
    // reports matters when several events are pending: a reset goes first, and ended transfers go
    // before a new setup packet, so that the end of an earlier control transfer is not taken for
    // part of the next.
    const uint32_t events = USB->EVENTS.read();
    if (events & USB_EVENT_RESET) dcd_event_bus_reset(port, TUSB_SPEED_HIGH, kInInterrupt);
    if (events & USB_EVENT_RESUME) dcd_event_bus_signal(port, DCD_EVENT_RESUME, kInInterrupt);

    // Clears the lowest set bit on each round: 0x00010001 gives index 0, address 0x00, then index
    // 16, address 0x80.
    for (uint32_t done = USB->DONE.read(); done; done &= done - 1) {
        const uint8_t address = usb_endpoint_address(std::countr_zero(done));
        dcd_event_xfer_complete(port, address, endpoint(address).LENGTH.read(), XFER_RESULT_SUCCESS,
                                kInInterrupt);
    }
    if (events & USB_EVENT_SETUP) {
        const uint32_t packet[] = {USB->SETUP[0].read(), USB->SETUP[1].read()};
        dcd_event_setup_received(port, reinterpret_cast<const uint8_t*>(packet), kInInterrupt);
    }
    if (events & USB_EVENT_SUSPEND) dcd_event_bus_signal(port, DCD_EVENT_SUSPEND, kInInterrupt);
}

// The device is alone on its bus, so all that is left of taking an address is the status stage.
void dcd_set_address(uint8_t port, uint8_t) {
    // A null buffer and size 0 arm an empty packet on IN endpoint 0, which is index 16.
    dcd_edpt_xfer(port, TUSB_DIR_IN_MASK, nullptr, 0);
}

bool dcd_edpt_open(uint8_t, const tusb_desc_endpoint_t* descriptor) {
    endpoint(descriptor->bEndpointAddress).STATE.write(USB_IDLE);
    return true;
}

void dcd_edpt_close_all(uint8_t) {
    for (unsigned index = 0; index < kUsbEndpointCount; ++index) {
        // Skips indices 0 and 16, the two directions of endpoint 0, which must keep carrying
        // control requests while the others close.
        if (tu_edpt_number(usb_endpoint_address(index)) == 0) continue;
        USB->ENDPOINT[index].STATE.write(USB_CLOSED);
    }
}

bool dcd_edpt_xfer(uint8_t, uint8_t address, uint8_t* buffer, uint16_t size) {
    endpoint(address).BUFFER.write(bus_address(buffer));
    endpoint(address).LENGTH.write(size);
    // Arming comes last, as it hands the endpoint to the controller, which needs the buffer and
    // length by then. The buffer must stay valid until the transfer is reported complete.
    endpoint(address).STATE.write(USB_ARMED);
    return true;
}

void dcd_edpt_stall(uint8_t, uint8_t address) {
    endpoint(address).STATE.write(USB_STALLED);
}

void dcd_edpt_clear_stall(uint8_t, uint8_t address) {
    endpoint(address).STATE.write(USB_IDLE);
}

// The controller has no remote wake-up, frame interrupt, FIFO transfers or isochronous endpoints.
void dcd_remote_wakeup(uint8_t) {}

void dcd_sof_enable(uint8_t, bool) {}

bool dcd_edpt_xfer_fifo(uint8_t, uint8_t, tu_fifo_t*, uint16_t) {
    return false;
}

bool dcd_edpt_iso_alloc(uint8_t, uint8_t, uint16_t) {
    return false;
}

bool dcd_edpt_iso_activate(uint8_t, const tusb_desc_endpoint_t*) {
    return false;
}
