/// Where the service's two halves meet: the IP interface (usb_network.cpp) and the USB device
/// (usb_service.cpp).
#pragma once

#include <cstdint>
#include <span>

struct pbuf;

/// Waits for the IP stack, adds the interface and creates the record. Once only.
void usb_network_init();

/// Both take the core lock.
void usb_network_link_up();
void usb_network_link_down();

/// Hands a copy of a frame to the IP stack, or drops it. False when the stack is only behind:
/// the frame is to be handed over again once the stack has called `usb_service_has_room`. Does
/// not take the core lock.
bool usb_network_rx(std::span<const uint8_t> frame);

/// Copies a frame to `destination` and returns its size.
uint16_t usb_network_tx(uint8_t* destination, const pbuf* frame);

/// Queues a copy of a frame for the computer; false when there is none or no room. Any thread.
bool usb_service_send(pbuf* frame);

/// The IP stack has room for the frame that `usb_network_rx` refused. Any thread; does not wait.
void usb_service_has_room(void* context);
