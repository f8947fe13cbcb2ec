/// The co-processor as a Wi-Fi station.
#pragma once

#include "sim/outside/wifi_network.h"
#include "sim/radio/channel.h"

namespace sim {

/// Scans and joins. It looks for a lost access point for as long as it takes, and gives up on one
/// that is back with another passphrase.
class WifiControlChannel : public RadioChannel {
public:
    /// Numbered as in its reports.
    enum class Station : uint8_t { Idle, Joined, Searching };

    WifiControlChannel(RadioLink& link, WifiNetwork& network);

    Station station() const { return station_; }

private:
    void receive(RecordView record) override;
    void reset() override;

    void answer(uint8_t type, uint8_t status, RecordView body = {});
    void finish_scan();
    void finish_join();
    void on_beacon();
    bool is_admitted_by(const AccessPoint& point) const;
    void enter(Station station);
    void report();

    WifiNetwork& network_;
    Station station_ = Station::Idle;
    std::string ssid_;
    std::string passphrase_;
    int reported_rssi_ = 0;
    Timer scan_timer_{machine.clock, [this] { finish_scan(); }};
    Timer join_timer_{machine.clock, [this] { finish_join(); }};
    Timer beacon_timer_{machine.clock, [this] { on_beacon(); }};
};

/// One Ethernet frame to a record, both ways.
class WifiDataChannel : public RadioChannel {
public:
    WifiDataChannel(RadioLink& link, WifiNetwork& network);

    /// Each frame from the firmware, whether or not it gets anywhere.
    Signal<PacketView> received;

private:
    void receive(RecordView frame) override;

    WifiNetwork& network_;
};

}  // namespace sim
