// The OLED.
#include "sim/device.h"
#include "sim/panel/panel.h"
#include "sim/panel/png.h"

namespace sim {
namespace {

// The handlers refer to the device's own display and not to a copy, so each request sees its
// present state. The device must outlive them.
const Controls controls{[](Panel& panel, Device& device) {
    const Oled& oled = device.board.oled;
    panel.property("back_lit", [&] { return oled.lit(); });
    panel.property("back_contrast", [&] { return oled.contrast(); });
    panel.on("GET /back.png", [&](const HttpRequest&) {
        return png_response(Oled::kWidth, Oled::kHeight, oled.picture());
    });
}};

}  // namespace
}  // namespace sim
