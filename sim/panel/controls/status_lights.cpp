// The status lights.
#include "sim/device.h"
#include "sim/panel/panel.h"

namespace sim {
namespace {

const Controls controls{[](Panel& panel, Device& device) {
    const StatusLightsChannel& lights = device.radio.status_lights;
    // Has no setter, so `POST /board` refuses it. `rgb` becomes an array at the first append and
    // keeps the order that `color()` gives.
    panel.property("status_lights", [&] {
        Json::Value rgb;
        for (const int channel : lights.color()) rgb.append(channel);
        return rgb;
    });
    panel.property("status_lights_brightness", [&] { return lights.brightness(); });
}};

}  // namespace
}  // namespace sim
