// The co-processor's boot loader: its faults, and what it last received.
//
//     POST /board {"bootloader": {"refused_rates": [921600], "naks": 3, "spoiled": 1,
//                                 "silent": false, "fail_install": false, "install_ms": 2000,
//                                 "chatter": 0, "never_confirms": false, "version": "1.4.2"}}
#include "sim/device.h"
#include "sim/panel/panel.h"
#include "sim/stage/json_text.h"

namespace sim {
namespace {

// Gives the settings that change() accepts together with results that can only be read, such as
// the number of images and the size and hash of the last one.
Json::Value describe(const Bootloader& bootloader) {
    const Bootloader::Settings& settings = bootloader.settings;
    Json::Value value = Json::objectValue;
    value["running"] = bootloader.running();
    value["version"] = settings.version;
    // Made an array before the loop, so that an empty set of rates still appears as an empty list.
    value["refused_rates"] = Json::arrayValue;
    for (uint32_t rate : settings.refused_rates) value["refused_rates"].append(rate);
    value["naks"] = settings.naks;
    value["spoiled"] = settings.spoiled;
    value["silent"] = settings.silent;
    value["fail_install"] = settings.fail_install;
    // Whole milliseconds, rounded down: 1500 us would read as 1.
    value["install_ms"] = Json::UInt64(settings.install_time / 1ms);
    value["chatter"] = settings.chatter;
    value["never_confirms"] = settings.never_confirms;
    value["images"] = bootloader.images();
    value["last_image_size"] = Json::UInt64(bootloader.last_image().size());
    value["last_image_sha256"] = sha256_text(bootloader.last_image());
    value["last_rate"] = bootloader.last_rate();
    return value;
}

// Changes only the members that the body names and leaves the other settings alone. They are
// applied one at a time, so those handled before a bad member keep their new values.
void change(Bootloader::Settings& settings, const Json::Value& body) {
    for (const std::string& key : body.getMemberNames()) {
        const Json::Value& value = body[key];
        if (key == "refused_rates") {
            // The given list replaces the old one and is not added to it. An empty list therefore
            // lets the boot loader refuse no rate.
            settings.refused_rates.clear();
            for (const Json::Value& rate : value) settings.refused_rates.insert(rate.asUInt());
        } else if (key == "naks") {
            settings.naks = value.asUInt();
        } else if (key == "spoiled") {
            settings.spoiled = value.asUInt();
        } else if (key == "silent") {
            settings.silent = value.asBool();
        } else if (key == "fail_install") {
            settings.fail_install = value.asBool();
        } else if (key == "install_ms") {
            settings.install_time = value.asUInt() * 1ms;
        } else if (key == "chatter") {
            settings.chatter = value.asUInt();
        } else if (key == "never_confirms") {
            settings.never_confirms = value.asBool();
        } else if (key == "version") {
            settings.version = value.asString();
        } else {
            // Names that describe() gives only as results, such as "running" or "images", end up
            // here too. Its full output can therefore not be posted back unchanged.
            throw BadRequest("bad member '" + key + "'");
        }
    }
}

// The setter gets just the settings, so a request cannot alter the boot loader's results through
// it.
const Controls controls{[](Panel& panel, Device& device) {
    Bootloader& bootloader = device.radio.bootloader;
    panel.property(
        "bootloader", [&] { return describe(bootloader); },
        [&](const Json::Value& body) { change(bootloader.settings, body); });
}};

}  // namespace
}  // namespace sim
