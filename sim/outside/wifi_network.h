/// The access points around the device. All of them lead to the same network.
#pragma once

#include <array>

#include "sim/outside/far_side.h"

namespace sim {

struct AccessPoint {
    /// Numbered as the co-processor reports them.
    enum class Security : uint8_t { Open, Wpa, Wpa2, Wep, WpaWpa2, Wpa3, Wpa3Transition, Other };

    std::string passphrase;
    Security security = Security::Wpa2;
    int rssi = -50;  ///< In dBm.
    uint16_t channel = 6;
    bool in_range = true;
};

class WifiNetwork {
public:
    explicit WifiNetwork(Machine& machine);

    /// By SSID. The co-processor notices a change at the next beacon.
    std::map<std::string, AccessPoint> access_points = {{"Workshop", {"workshop-wifi"}}};

    /// Off, no DHCP server hears the device.
    bool dhcp = true;

    /// Null if there is none in range.
    const AccessPoint* find(const std::string& ssid) const;

    /// Frames pass only between these two. Leaving closes all connections.
    void associate();
    void leave();

    void from_device(PacketView frame);

    /// Listeners queue the frame and call nothing back.
    Signal<PacketView>& to_device() { return far_side_->to_device; }

private:
    std::unique_ptr<FarSide> far_side_;
    Subnet subnet_;
};

}  // namespace sim
