/// The network link to the computer that the device is plugged into.
#pragma once

#include <cstdint>

#include "lib/daxo/core/state.h"

/// Exists once the interface has been added to the IP stack.
inline constexpr char RECORD_USB_NETWORK[] = "usb_network";

struct UsbNetwork;

enum UsbNetworkState : uint8_t {
    UsbNetworkStateUnknown,
    UsbNetworkStateDown,
    UsbNetworkStateUp,  ///< A computer has configured the device and is awake.
};

/// Holds a `UsbNetworkState`. Subscribers run on the USB service's thread, without the core lock.
DaxoState* usb_network_get_state(UsbNetwork* instance);
