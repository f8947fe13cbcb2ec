// The computer on the USB cable.
#include "sim/device.h"
#include "sim/panel/panel.h"

namespace sim {
namespace {

// Indexed by the number of the link's state, so the order must follow `UsbHost::Link`.
constexpr const char* kLinkNames[] = {"down", "enumerating", "leasing", "up", "asleep"};

const Controls controls{[](Panel& panel, Device& device) {
    UsbHost& host = device.usb_host;
    panel.property("usb_link", [&] { return kLinkNames[static_cast<int>(host.link())]; });
    // Reads the state of the link, not the last value written, so the two can differ.
    panel.property(
        "usb_asleep", [&] { return host.link() == UsbHost::Link::Asleep; },
        [&](const Json::Value& asleep) { host.set_asleep(asleep.asBool()); });
}};

}  // namespace
}  // namespace sim
