/// The simulated chip's USB device controller (sim/chip/usb.h).
///
/// TinyUSB drives the real controller through plain pointers, which no model can see. This one
/// takes its place beneath TinyUSB's driver interface, and moves whole transfers by DMA. It shares
/// the real one's clock and interrupt, and lies in an unused part of its address range.
#pragma once

#include "targets/k21/chip/otg.h"

inline constexpr unsigned kUsbEndpointCount = 32;

/// OUT endpoints are 0 to 15, IN endpoints 16 to 31.
constexpr unsigned usb_endpoint_index(uint8_t address) {
    return (address & 0x0F) | (address & 0x80 ? 16 : 0);
}

constexpr uint8_t usb_endpoint_address(unsigned index) {
    return (index & 0x0F) | (index & 16 ? 0x80 : 0);
}

struct UsbRegisters {
    Register CONNECT;  ///< 1 pulls the bus up.
    Register EVENTS;   ///< Reading clears it.
    Register DONE;     ///< A bit for each endpoint whose transfer has ended. Reading clears it.
    Register SETUP[2];
    struct Endpoint {
        Register BUFFER;
        Register LENGTH;  ///< After a transfer, the bytes that it moved.
        Register STATE;
    } ENDPOINT[kUsbEndpointCount];
};

inline constexpr Block<UsbRegisters> USB{OTG_HS.address + 0x10000};

inline constexpr uint32_t USB_EVENT_RESET = bit(0);
inline constexpr uint32_t USB_EVENT_RESUME = bit(1);
inline constexpr uint32_t USB_EVENT_SETUP = bit(2);
inline constexpr uint32_t USB_EVENT_SUSPEND = bit(3);

enum UsbEndpointState : uint32_t { USB_CLOSED, USB_IDLE, USB_ARMED, USB_STALLED };
