// The co-processor's key store and user data; docs/cloud.md describes the requests.
#include "sim/device.h"
#include "sim/panel/panel.h"

namespace sim {
namespace {

// The handlers run long after this function has returned. They can capture `radio` by reference
// because it refers into `device` and not to a local object, so `device` has to outlive the panel.
const Controls controls{[](Panel& panel, Device& device) {
    Radio& radio = device.radio;
    panel.on("GET /radio/root.pem", [&](const HttpRequest&) {
        return HttpResponse{200, "application/x-pem-file", radio.key_store.identity().root_pem()};
    });
    panel.on("GET /radio/user-data", [&](const HttpRequest&) {
        return HttpResponse{200, "application/octet-stream", radio.backup.area()};
    });
    panel.on("POST /radio/user-data", [&](const HttpRequest& request) {
        // Only a whole area is taken, and the check comes before `set_area`, so a body of another
        // size leaves the stored area as it was.
        if (request.body.size() != BackupChannel::kAreaSize) throw BadRequest("not 20480 bytes");
        radio.backup.set_area(request.body);
        return json_response();
    });
}};

}  // namespace
}  // namespace sim
