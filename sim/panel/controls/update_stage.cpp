// What the stand-in update stage found and applied, and the co-processor's images since.
#include "sim/device.h"
#include "sim/panel/panel.h"

namespace sim {
namespace {

const Controls controls{[](Panel& panel, Device& device) {
    panel.property("update_stage", [&] { return device.update_stage.report(); });
    panel.property("radio_firmware", [&] { return device.radio.firmware.installed(); });
}};

}  // namespace
}  // namespace sim
