// The phone, over Bluetooth; docs/bluetooth-and-matter.md describes the requests.
#include "sim/device.h"
#include "sim/panel/panel.h"

namespace sim {
namespace {

// Indexed by the number of the status, so the names must keep the order of that enumeration, and a
// status added there needs a name here.
constexpr const char* kStatusNames[] = {"reset",       "starting",    "off",
                                        "advertising", "connectable", "connected"};

// Only an absent `name` is refused here. `?name=` passes on an empty string, and it is up to the
// channel to know it or not.
std::string characteristic_of(const HttpRequest& request) {
    const auto name = request.query.find("name");
    if (name == request.query.end()) throw BadRequest("which characteristic?");
    return name->second;
}

// Values are lists of numbers because they are raw bytes and need not be text: the bytes 0x01 0xff
// become `[1, 255]`. Both lists start as `arrayValue`, so that an empty one is written as `[]` and
// not as null.
Json::Value describe(const std::vector<BleChannel::Notification>& notifications) {
    Json::Value list = Json::arrayValue;
    for (const auto& [name, value] : notifications) {
        Json::Value& item = list.append(Json::objectValue);
        item["name"] = name;
        item["value"] = Json::arrayValue;
        for (const uint8_t byte : value) item["value"].append(byte);
    }
    return list;
}

const Controls controls{[](Panel& panel, Device& device) {
    BleChannel& ble = device.radio.ble;
    panel.property("ble", [&] { return kStatusNames[int(ble.status())]; });
    panel.property("ble_bond", [&] { return ble.bond(); });

    panel.on("POST /phone/connect", [&](const HttpRequest& request) {
        const auto address = request.query.find("address");
        // Without an `address` in the query, the phone is the one at `kPhoneAddress`. Naming
        // another address lets a test play a second phone.
        if (!ble.connect(address == request.query.end() ? kPhoneAddress : address->second)) {
            throw BadRequest("the device does not accept this phone now");
        }
        return json_response();
    });
    panel.on("POST /phone/disconnect", [&](const HttpRequest&) {
        ble.disconnect();
        return json_response();
    });
    panel.on("GET /phone/read", [&](const HttpRequest& request) {
        const auto value = ble.read(characteristic_of(request));
        // Tests whether there is a value at all. One of no bytes is still an answer, with status
        // 200 and an empty body.
        if (!value) throw BadRequest("not connected, or not readable");
        return HttpResponse{200, "application/octet-stream", *value};
    });
    panel.on("POST /phone/write", [&](const HttpRequest& request) {
        if (!ble.write(characteristic_of(request), request.body)) {
            throw BadRequest("not connected, not writable, or too long");
        }
        return json_response();
    });
    panel.on("POST /phone/notifications",
             [&](const HttpRequest&) { return json_response(describe(ble.take_notifications())); });
}};

}  // namespace
}  // namespace sim
