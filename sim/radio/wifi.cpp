/*
 * Models the co-processor's Wi-Fi on two channels, one for control and one that passes packets
 * between the firmware and the simulated network. Scans and joins start a timer and are answered
 * when it ends; a new connect or a disconnect stops both. After a join, a periodic beacon check
 * compares the network with the station's state and reports losses, returns and changes of signal
 * unasked. `enter` keeps the state, the network association and the beacon timer in step, so
 * `station_` must change only there.
 */
#include "sim/radio/wifi.h"

#include <zlib.h>

#include <algorithm>

#include "sim/fail.h"
#include "sim/radio/info.h"

namespace sim {
namespace {

constexpr uint8_t kControlChannelId = 1;
constexpr uint8_t kDataChannelId = 2;

constexpr Time kScanTime = 600ms;
constexpr Time kJoinTime = 250ms;
constexpr Time kBeaconInterval = 100ms;

/// Frames from the air that it can hold while the link is busy.
constexpr size_t kFrameBuffers = 64;

enum Type : uint8_t { kInit, kScan, kConnect, kDisconnect, kReport };
enum Status : uint8_t { kOk = 0, kError = 1, kNotFound = 6, kNotAdmitted = 7 };

struct [[gnu::packed]] Request {
    Type type;
    char ssid[34];
    char passphrase[64];
    uint8_t security;
};
static_assert(sizeof(Request) == 100);

struct [[gnu::packed]] Response {
    uint8_t type;
    uint8_t status;
    uint16_t padding;
    uint8_t body[1012];
};
static_assert(sizeof(Response) == 1016);

struct [[gnu::packed]] ScanList {
    struct Entry {
        char ssid[34];
        AccessPoint::Security security;
        uint8_t attenuation;
    } entries[28];
    uint8_t count;
};
// 28 entries of 36 bytes and the count: 1008 + 1.
static_assert(sizeof(ScanList) == 1009);

struct [[gnu::packed]] Report {
    WifiControlChannel::Station station;
    uint8_t bssid[6];
    uint8_t padding;
    int32_t rssi;
    uint16_t channel;
};
static_assert(sizeof(Report) == 14);

// A field without a terminator is taken whole.
std::string text_in(std::span<const char> field) {
    return {field.begin(), std::ranges::find(field, '\0')};
}

/// Locally administered, and the same for an SSID on every run.
void make_bssid(const std::string& ssid, uint8_t (&bssid)[6]) {
    // The hash fills the last four of the six bytes.
    const uint32_t hash = crc32(0, reinterpret_cast<const Bytef*>(ssid.data()), ssid.size());
    bssid[0] = 0x02;
    bssid[1] = 0xA9;
    std::memcpy(&bssid[2], &hash, sizeof hash);
}

}  // namespace

WifiControlChannel::WifiControlChannel(RadioLink& link, WifiNetwork& network)
    : RadioChannel(link, kControlChannelId, "wifi"), network_(network) {}

void WifiControlChannel::receive(RecordView record) {
    if (record.size() != sizeof(Request)) fail("Wi-Fi", "a request of %zu bytes", record.size());
    const Request request = *record_as<Request>(record);
    switch (request.type) {
    case kInit: return answer(kInit, kOk, kRadioWifiMac);
    case kScan: return scan_timer_.start(kScanTime);
    case kConnect:
        // Leaves the old network first, so a refused join ends in Idle.
        reset();
        ssid_ = text_in(request.ssid);
        passphrase_ = text_in(request.passphrase);
        return join_timer_.start(kJoinTime);
    case kDisconnect: reset(); return answer(kDisconnect, kOk);
    case kReport: return report();
    default: return answer(request.type, kError);
    }
}

void WifiControlChannel::reset() {
    scan_timer_.stop();
    join_timer_.stop();
    enter(Station::Idle);
}

void WifiControlChannel::answer(uint8_t type, uint8_t status, RecordView body) {
    // The rest of the body is zero, as a response has its full 1016 bytes whatever it carries.
    Response response{type, status};
    std::ranges::copy(body, response.body);
    send(record_of(response));
}

void WifiControlChannel::finish_scan() {
    std::vector<ScanList::Entry> heard;
    for (const auto& [ssid, point] : network_.access_points) {
        if (!point.in_range) continue;
        // A signal of -60 dBm becomes 60, so a smaller value is a stronger signal. The SSID starts
        // as zeros, since `copy` adds no terminator.
        heard.push_back({.security = point.security, .attenuation = uint8_t(-point.rssi)});
        ssid.copy(heard.back().ssid, sizeof heard.back().ssid);
    }
    std::ranges::stable_sort(heard, {}, &ScanList::Entry::attenuation);

    ScanList list{};
    // The list is sorted by now, so beyond 28 it is the weakest that are left out.
    list.count = std::min(heard.size(), std::size(list.entries));
    std::copy_n(heard.begin(), list.count, list.entries);
    answer(kScan, kOk, record_of(list));
}

void WifiControlChannel::finish_join() {
    const AccessPoint* point = network_.find(ssid_);
    if (!point) return answer(kConnect, kNotFound);
    if (!is_admitted_by(*point)) return answer(kConnect, kNotAdmitted);
    // `report` reads `station_`, so the state must change first.
    enter(Station::Joined);
    report();
    answer(kConnect, kOk);
}

void WifiControlChannel::on_beacon() {
    const AccessPoint* point = network_.find(ssid_);
    const bool admitted = point && is_admitted_by(*point);
    Station next = admitted ? Station::Joined : Station::Searching;
    // The network is there but refuses the passphrase, so the search ends. A joined station goes
    // through Searching first: after a changed passphrase one beacon reports Searching and the
    // next, 100 ms later, Idle.
    if (station_ == Station::Searching && point && !admitted) next = Station::Idle;

    if (next != station_) {
        enter(next);
        report();
    } else if (admitted && point->rssi != reported_rssi_) {
        report();
    }
}

bool WifiControlChannel::is_admitted_by(const AccessPoint& point) const {
    return point.security == AccessPoint::Security::Open || point.passphrase == passphrase_;
}

void WifiControlChannel::enter(Station station) {
    station_ = station;
    station == Station::Joined ? network_.associate() : network_.leave();
    // Searching needs the beacons too, to notice when the network returns.
    station == Station::Idle ? beacon_timer_.stop() : beacon_timer_.start_periodic(kBeaconInterval);
}

void WifiControlChannel::report() {
    constexpr int kNoSignalDbm = -99;
    Report report{.station = station_, .rssi = kNoSignalDbm};
    if (const AccessPoint* point = network_.find(ssid_); point && station_ == Station::Joined) {
        make_bssid(ssid_, report.bssid);
        report.rssi = point->rssi;
        report.channel = point->channel;
    }
    // Kept for `on_beacon`, which reports an unchanged station again only when this value differs.
    reported_rssi_ = report.rssi;
    answer(kReport, kOk, record_of(report));
}

WifiDataChannel::WifiDataChannel(RadioLink& link, WifiNetwork& network)
    : RadioChannel(link, kDataChannelId, "wifi_data"), network_(network) {
    network.to_device().listen([this](PacketView frame) {
        // A frame is dropped when it is too large for one link frame, or while 64 already wait, so
        // a busy link can't make the queue grow without limit.
        if (frame.size() <= LinkFrame::kMaxPayload && backlog() < kFrameBuffers) send(frame);
    });
}

void WifiDataChannel::receive(RecordView frame) {
    received(frame);
    network_.from_device(frame);
}

}  // namespace sim
