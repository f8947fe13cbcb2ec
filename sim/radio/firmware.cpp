#include "sim/radio/firmware.h"

#include <cstdio>

#include "sim/stage/json_text.h"

namespace sim {
namespace {

constexpr char kStateName[] = "radio_firmware.json";

// Where the RPS header keeps the radio stack's version, and how much of it must be there.
constexpr size_t kFirmwareVersionAt = 12;
constexpr size_t kExtendedVersionAt = 44;
constexpr size_t kHeaderNeeds = kExtendedVersionAt + 4;

}  // namespace

RadioFirmware::RadioFirmware(Machine& machine, InfoChannel& info) : machine_(machine), info_(info) {
    if (const auto text = machine.state.load(kStateName)) {
        if (auto kept = parse_json(*text); kept && kept->isObject()) installed_ = *kept;
    }
    apply();
}

std::optional<std::string> RadioFirmware::rps_version(std::span<const uint8_t> image) {
    if (image.size() < kHeaderNeeds) return std::nullopt;
    // In file order: build, security, minor, major; then patch, customer, ROM and chip.
    const uint8_t* firmware = image.data() + kFirmwareVersionAt;
    const uint8_t* extended = image.data() + kExtendedVersionAt;
    char text[64];
    std::snprintf(text, sizeof text, "%x%x.%u.%u.%u.%u.%u.%u", extended[3], extended[2],
                  firmware[3], firmware[2], firmware[1], extended[0], extended[1], firmware[0]);
    return text;
}

bool RadioFirmware::install_radio_stack(std::span<const uint8_t> image) {
    const std::optional<std::string> version = rps_version(image);
    if (!version) return false;
    Json::Value& stack = installed_["radio_stack"];
    stack["version"] = *version;
    stack["size"] = Json::UInt64(image.size());
    stack["sha256"] = sha256_text(image);
    apply();
    return true;
}

void RadioFirmware::install_application(std::span<const uint8_t> image) {
    Json::Value& application = installed_["application"];
    application["size"] = Json::UInt64(image.size());
    application["sha256"] = sha256_text(image);
    apply();
}

// The co-processor reports the new version from its next start on, when the firmware asks again.
void RadioFirmware::apply() {
    if (installed_.isMember("radio_stack")) {
        for (auto& [key, value] : info_.items) {
            if (key == "sl_nwp_firmware") value = installed_["radio_stack"]["version"].asString();
        }
    }
    if (!installed_.empty()) machine_.state.save(kStateName, json_text(installed_));
}

}  // namespace sim
