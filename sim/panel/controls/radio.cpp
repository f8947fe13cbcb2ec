// The co-processor and the faults of its link; docs/link.md describes the requests.
#include "sim/device.h"
#include "sim/panel/panel.h"

namespace sim {
namespace {

// These names and those of the link states are indexed by the enumerations' numbers, so the order
// here must follow theirs.
constexpr const char* kModeNames[] = {"off", "booting", "application", "loader"};
constexpr const char* kLinkStateNames[] = {"down", "handshake", "up", "failed"};
constexpr size_t kLongestMalformedRecord = 65536;

// Returns a reference so that the caller can assign to the channel's fault. A request without
// `channel` arrives here as the empty name.
RadioChannel& channel_named(const RadioLink& link, const std::string& name) {
    for (RadioChannel* channel : link.channels()) {
        if (channel->name() == name) return *channel;
    }
    throw BadRequest("no channel is called '" + name + "'");
}

// Reads a list of pairs: `[[0, 255], [4, 1]]` gives 255 at 0 and 1 at 4. If a position occurs
// twice, the later pair wins.
std::map<size_t, uint8_t> parse_bytes(const Json::Value& pairs) {
    std::map<size_t, uint8_t> bytes;
    for (const Json::Value& pair : pairs) bytes[pair[0].asUInt()] = pair[1].asUInt();
    return bytes;
}

// Starts from a default `ChannelFault`, so members left out go back to their defaults and do not
// keep what an earlier request set. A body with `channel` alone therefore puts the channel back to
// the default fault.
ChannelFault parse_fault(const Json::Value& body) {
    ChannelFault fault;
    for (const std::string& key : body.getMemberNames()) {
        const Json::Value& value = body[key];
        if (key == "silent") {
            fault.silent = value.asBool();
        } else if (key == "delay_ms") {
            fault.delay = value.asUInt() * 1ms;
        } else if (key == "size" && value.asUInt() <= kLongestMalformedRecord) {
            // The limit is part of the condition: 65536 is taken, but 65537 falls through to the
            // last branch and is refused as a bad member.
            fault.size = value.asUInt();
        } else if (key == "bytes") {
            fault.bytes = parse_bytes(value);
        } else if (key == "skip") {
            fault.skip = value.asUInt();
        } else if (key == "count") {
            fault.count = value.asUInt();
        } else if (key == "unannounced") {
            fault.unannounced = value.asBool();
        } else if (key != "channel") {
            // `channel` is let through because the route itself reads it. Any other unknown key is
            // refused, so that a misspelt member does not pass for a fault that has no effect.
            throw BadRequest("bad member '" + key + "'");
        }
    }
    return fault;
}

Json::Value describe_info(const InfoChannel& info) {
    Json::Value items = Json::objectValue;
    for (const auto& [key, value] : info.items) items[key] = value;
    return items;
}

// Merges the changes into the items, and null removes one. With items a=1 and b=2, `{"a": "3"}`
// leaves b=2, a=3, since a changed item moves to the end, and `{"a": null}` leaves only b=2.
void change_info(InfoChannel& info, const Json::Value& changes) {
    for (const std::string& key : changes.getMemberNames()) {
        // `items` is a sequence that does not keep keys unique by itself. Erasing first prevents a
        // second entry for the same key.
        std::erase_if(info.items, [&](const auto& item) { return item.first == key; });
        if (!changes[key].isNull()) info.items.emplace_back(key, changes[key].asString());
    }
}

// The getters and setters capture `processor` and `link` by reference. Both refer into `radio`, so
// they stay valid after this function returns.
void add_properties(Panel& panel, Radio& radio) {
    Coprocessor& processor = radio.processor;
    RadioLink& link = radio.link;
    panel.property("radio_mode", [&] { return kModeNames[int(processor.mode())]; });
    panel.property("radio_resets", [&] { return processor.resets(); });
    panel.property("radio_link", [&] { return kLinkStateNames[int(link.state())]; });
    panel.property(
        "radio_present", [&] { return processor.present(); },
        [&](const Json::Value& present) { processor.set_present(present.asBool()); });
    panel.property(
        "radio_held", [&] { return link.held(); },
        [&](const Json::Value& held) { link.hold(held.asBool()); });
    panel.property(
        "radio_other_version", [&] { return link.other_version; },
        [&](const Json::Value& other) { link.other_version = other.asBool(); });
    panel.property(
        "radio_bad_checks", [&] { return link.bad_checks; },
        [&](const Json::Value& count) { link.bad_checks = count.asUInt(); });
    panel.property(
        "radio_info", [&] { return describe_info(radio.info); },
        [&](const Json::Value& changes) { change_info(radio.info, changes); });
}

const Controls controls{[](Panel& panel, Device& device) {
    Radio& radio = device.radio;
    add_properties(panel, radio);

    panel.on("POST /radio/fault", [&](const HttpRequest& request) {
        const Json::Value body = json_body(request);
        // Both calls can throw, and the assignment comes after them, so a refused request leaves
        // the present fault in place.
        channel_named(radio.link, body["channel"].asString()).fault = parse_fault(body);
        return json_response();
    });
    panel.on("POST /radio/frame", [&](const HttpRequest& request) {
        // `query_number` refuses whatever is outside 0 to 255, so the conversion to `uint8_t`
        // loses nothing.
        const uint8_t channel = query_number(request, "channel", 0, UINT8_MAX);
        if (request.body.size() > LinkFrame::kMaxPayload) throw BadRequest("too long for a frame");
        // The body is copied byte for byte as the payload and may be empty. The channel number
        // need not belong to a known channel.
        radio.link.send({channel, Record(request.body.begin(), request.body.end())});
        return json_response();
    });
    panel.on("POST /radio/log", [&](const HttpRequest& request) {
        radio.processor.log("panel", request.body);
        return json_response();
    });
}};

}  // namespace
}  // namespace sim
