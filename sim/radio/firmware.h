/// The co-processor's two images: its application and its radio stack, as an update leaves them.
/// They outlive the simulator, in "radio_firmware.json" of the state folder.
#pragma once

#include <json/value.h>

#include <optional>
#include <span>
#include <string>

#include "sim/machine.h"
#include "sim/radio/info.h"

namespace sim {

class RadioFirmware {
public:
    RadioFirmware(Machine& machine, InfoChannel& info);

    /// The version text of an RPS image's header, as the co-processor reports its radio stack;
    /// nothing for an image too short to hold one.
    static std::optional<std::string> rps_version(std::span<const uint8_t> image);

    /// False, with nothing changed, for an image without a version.
    bool install_radio_stack(std::span<const uint8_t> image);
    void install_application(std::span<const uint8_t> image);

    /// What was installed: sizes, digests and the radio stack's version.
    const Json::Value& installed() const { return installed_; }

private:
    void apply();

    Machine& machine_;
    InfoChannel& info_;
    Json::Value installed_{Json::objectValue};
};

}  // namespace sim
