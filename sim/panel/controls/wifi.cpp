// The access points; docs/network.md describes the members.
#include "sim/device.h"
#include "sim/panel/panel.h"

namespace sim {
namespace {

constexpr const char* kStationNames[] = {"idle", "joined", "searching"};
// Used in both directions: `describe` goes from number to name and `security_named` from name to
// number. The order must follow `AccessPoint::Security`, or both go wrong together and still agree
// with each other.
constexpr const char* kSecurityNames[] = {
    "open", "wpa", "wpa2", "wep", "wpa_wpa2_mixed", "wpa3", "wpa3_transition", "unsupported"};

Json::Value describe(const WifiNetwork& network) {
    Json::Value points = Json::objectValue;
    for (const auto& [ssid, point] : network.access_points) {
        Json::Value& entry = points[ssid];
        entry["passphrase"] = point.passphrase;
        entry["security"] = kSecurityNames[int(point.security)];
        entry["rssi"] = point.rssi;
        entry["channel"] = point.channel;
        entry["in_range"] = point.in_range;
    }
    return points;
}

// The position in the table is the value: "wep" is found at index 3 and becomes the `Security`
// with the number 3. The match is exact, including case.
AccessPoint::Security security_named(const std::string& name) {
    const auto found = std::ranges::find(kSecurityNames, name);
    if (found == std::end(kSecurityNames)) throw BadRequest("no such security");
    return static_cast<AccessPoint::Security>(found - kSecurityNames);
}

// Changes only the members that are named, and the others keep their values. It can throw with
// some members already changed, so it must work on a copy, as its caller below does.
void change(AccessPoint& point, const Json::Value& changes) {
    for (const std::string& key : changes.getMemberNames()) {
        const Json::Value& value = changes[key];
        if (key == "passphrase") {
            point.passphrase = value.asString();
        } else if (key == "security") {
            point.security = security_named(value.asString());
        } else if (key == "rssi") {
            point.rssi = value.asInt();
        } else if (key == "channel") {
            point.channel = value.asUInt();
        } else if (key == "in_range") {
            point.in_range = value.asBool();
        } else {
            throw BadRequest("bad member '" + key + "'");
        }
    }
}

// Each member is a network name: null removes that point, and an object changes it. A name that is
// not there yet gets a default `AccessPoint` first, so `{"cafe": {"rssi": -60}}` either adds
// "cafe" or changes only its `rssi`. Points that are not named stay, and removing an unknown one
// does nothing.
void change(WifiNetwork& network, const Json::Value& changes) {
    auto points = network.access_points;  // A refused request changes nothing.
    for (const std::string& ssid : changes.getMemberNames()) {
        if (changes[ssid].isNull()) {
            points.erase(ssid);
        } else {
            change(points[ssid], changes[ssid]);
        }
    }
    // Reached only if every change was accepted.
    network.access_points = std::move(points);
}

const Controls controls{[](Panel& panel, Device& device) {
    WifiNetwork& network = device.wifi_network;
    panel.property("wifi_link", [&] { return kStationNames[int(device.radio.wifi.station())]; });
    panel.property(
        "wifi_dhcp", [&] { return network.dhcp; },
        [&](const Json::Value& on) { network.dhcp = on.asBool(); });
    panel.property(
        "access_points", [&] { return describe(network); },
        [&](const Json::Value& changes) { change(network, changes); });
}};

}  // namespace
}  // namespace sim
