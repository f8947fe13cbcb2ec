/*
 * Connects the device's wireless side to a single far side, whichever access point was chosen.
 * find() looks up a name in the table, associate() and leave() raise and drop the link with a
 * subnet fixed at construction, and from_device() passes frames on, except DHCP requests while the
 * DHCP server is off.
 */
#include "sim/outside/wifi_network.h"

#include <netinet/in.h>

namespace sim {
namespace {

constexpr ForwardedPort kPorts[] = {
    {"wifi_http", 8081, 80},
    {"wifi_shell", 2324, 23},
    {"wifi_iperf", 5002, 5001},
};

/// What a frame of the co-processor's link can hold.
constexpr size_t kMtu = 1005;

bool is_for_dhcp_server(PacketView frame) {
    constexpr uint16_t kServerPort = 67;
    constexpr size_t kProtocolAt = kEthernetHeaderSize + 9;
    // A plain IPv4 header takes 20 bytes and the UDP source port 2 more, which puts the
    // destination port at 22. This holds for headers without options.
    constexpr size_t kDestinationPortAt = kEthernetHeaderSize + 22;
    return big_endian(frame, kEtherTypeAt, 2) == kEtherTypeIpv4 &&
           big_endian(frame, kProtocolAt, 1) == IPPROTO_UDP &&
           big_endian(frame, kDestinationPortAt, 2) == kServerPort;
}

}  // namespace

WifiNetwork::WifiNetwork(Machine& machine)
    : far_side_(FarSide::make(machine, machine.options.wifi_tap, kPorts)),
      subnet_{
          .address = ipv4(10, 0, 2, 2),
          .netmask = ipv4(255, 255, 255, 0),
          .reach = machine.options.internet ? Subnet::Reach::Internet : Subnet::Reach::Loopback,
          .first_lease = ipv4(10, 0, 2, 15),
          .mtu = kMtu,
      } {}

const AccessPoint* WifiNetwork::find(const std::string& ssid) const {
    const auto found = access_points.find(ssid);
    // The pointer leads into the table itself, so it must not be used after the entry is erased.
    return found != access_points.end() && found->second.in_range ? &found->second : nullptr;
}

void WifiNetwork::associate() {
    far_side_->link_up(subnet_);
}

void WifiNetwork::leave() {
    far_side_->link_down();
}

void WifiNetwork::from_device(PacketView frame) {
    if (dhcp || !is_for_dhcp_server(frame)) far_side_->from_device(frame);
}

}  // namespace sim
