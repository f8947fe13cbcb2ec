// The charger, with the battery and the USB supply, and the light sensor.
#include "sim/device.h"
#include "sim/panel/panel.h"

namespace sim {
namespace {

// Shared by the charger and the light sensor, so a name added or moved here changes the choices of
// both.
const std::vector<std::string> kFaults = {"none", "absent", "refuses_reads", "refuses_writes"};

// Both limits are allowed: for the battery's voltage 5000 passes and 5001 is refused. The type is
// checked first, so text is refused as a bad request before asDouble() has to convert it.
double number_within(const Json::Value& value, int lowest, int highest) {
    if (!value.isNumeric() || value.asDouble() < lowest || value.asDouble() > highest) {
        throw BadRequest("not a number from " + std::to_string(lowest) + " to " +
                         std::to_string(highest));
    }
    return value.asDouble();
}

// The supply, the battery's voltage and its temperature are the surroundings that a request may
// set. The values further down have getters only, since they are read from the charger.
void add_charger(Panel& panel, Charger& charger) {
    panel.property(
        "usb", [&] { return charger.usb.level(); },
        [&](const Json::Value& plugged_in) { charger.usb.set(plugged_in.asBool()); });
    panel.property(
        "battery_mv", [&] { return charger.battery_mv(); },
        [&](const Json::Value& mv) { charger.set_battery_mv(number_within(mv, 0, 5000)); });
    panel.property(
        "battery_celsius", [&] { return charger.battery_celsius(); },
        [&](const Json::Value& c) { charger.set_battery_celsius(number_within(c, -40, 125)); });
    panel.choice("charger_fault", kFaults, charger.fault);

    panel.property("usb_mv", [&] { return charger.usb_mv(); });
    panel.property("battery_ma", [&] { return charger.battery_ma(); });
    panel.property("input_limit_ma", [&] { return charger.input_limit_ma(); });
    panel.property("charge_limit_ma", [&] { return charger.charge_limit_ma(); });
    panel.property("charge_enabled", [&] { return charger.charge_enabled(); });
    panel.property("ship_mode", [&] { return charger.in_ship_mode(); });
}

void add_light_sensor(Panel& panel, LightSensor& sensor) {
    // Fractions are kept as far as this point, because number_within() returns a double and does
    // not round.
    panel.property(
        "lux", [&] { return sensor.lux(); },
        [&](const Json::Value& lux) { sensor.set_lux(number_within(lux, 0, 200'000)); });
    panel.choice("light_sensor_fault", kFaults, sensor.fault);
}

// Both helpers receive references to the board's own parts, which the handlers go on using after
// this function has returned.
const Controls controls{[](Panel& panel, Device& device) {
    add_charger(panel, device.board.charger);
    add_light_sensor(panel, device.board.light_sensor);
}};

}  // namespace
}  // namespace sim
