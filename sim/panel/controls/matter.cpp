// A Matter controller; docs/bluetooth-and-matter.md describes the requests.
#include "sim/device.h"
#include "sim/panel/panel.h"

namespace sim {
namespace {

// The command has already run when this is called, as it is part of the argument. `refused` only
// picks the answer: an empty success, or a BadRequest that `Panel::serve` turns into status 400
// with `why` as its text.
HttpResponse done_unless(bool refused, const char* why) {
    if (refused) throw BadRequest(why);
    return json_response();
}

const Controls controls{[](Panel& panel, Device& device) {
    MatterChannel& matter = device.radio.matter;
    panel.property("matter_on", [&] { return matter.is_on(); });
    panel.property("matter_fabrics", [&] { return matter.fabrics(); });
    panel.property("matter_window_open", [&] { return matter.is_window_open(); });
    panel.property(
        "matter_provisioned", [&] { return matter.provisioned; },
        [&](const Json::Value& provisioned) { matter.provisioned = provisioned.asBool(); });

    panel.on("POST /matter/commission", [&](const HttpRequest& request) {
        return done_unless(!matter.commission(json_body(request)["code"].asString()),
                           "the window is closed, or another controller is at it");
    });
    // A body without `on` switches off, since JsonCpp reads the absent member as null and null as
    // false. In the same way, a commissioning request without `code` passes on an empty string.
    panel.on("POST /matter/switch", [&](const HttpRequest& request) {
        return done_unless(!matter.set_switch(json_body(request)["on"].asBool()),
                           "not commissioned");
    });
    panel.on("POST /matter/remove-fabric", [&](const HttpRequest&) {
        return done_unless(!matter.remove_fabric(), "not commissioned");
    });
}};

}  // namespace
}  // namespace sim
