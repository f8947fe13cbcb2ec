/*
 * Turns a light level into the counts that the firmware reads. No timer runs: catch_up() works out
 * from the clock whether measurements have ended since the last look, and stores the newest. It
 * must therefore run before the light or a register changes.
 */
#include "sim/board/light_sensor.h"

#include <algorithm>
#include <cmath>

#include "sim/fail.h"

namespace sim {
namespace {

constexpr char kName[] = "light sensor";
constexpr uint8_t kAddress = 0x29;
constexpr uint8_t kCommand = 0x80;

enum Number : uint8_t { Control = 0x00, Timing = 0x01, Gain = 0x07, Data0 = 0x14, Data1 = 0x16 };

constexpr uint8_t kPowerAndAdc = 0x03;
constexpr unsigned kUsualCycles = 38;
// 38 cycles of 2.6992 ms make the usual 102.6 ms.
constexpr Time kCycleTime = 2800ns * 964;
constexpr unsigned kGains[] = {1, 2, 64, 128};

constexpr double kRoomLux = 300;
constexpr double kInfraredShare = 0.1;
constexpr double kLuxPerCount = 1.017;  // At that share.

uint8_t register_of(uint8_t command) {
    // A command without its top bit gets it set here and is refused: 0x94 selects 0x14, but 0x14
    // becomes 0x94.
    const uint8_t number = command ^ kCommand;
    if (number > Data1 + 1) fail(kName, "0x%02x selects no register", command);
    return number;
}

}  // namespace

LightSensor::LightSensor(Machine& machine, I2c& bus)
    : I2cPart(bus, kAddress), clock_(machine.clock) {
    reset_registers();
    set_lux(kRoomLux);
    machine.power_lost.listen([this] { reset_registers(); });
}

void LightSensor::set_lux(double lux) {
    lux_ = lux;
    // Brighter light would fill only the visible channel, and so change its colour.
    const double visible = std::min<double>(lux / kLuxPerCount, UINT16_MAX);
    set_light({visible, visible * kInfraredShare});
}

void LightSensor::set_light(Light light) {
    // A measurement that has already ended keeps the old light.
    catch_up();
    light_ = light;
}

bool LightSensor::measuring() const {
    return (registers_[Control] & kPowerAndAdc) == kPowerAndAdc;
}

uint8_t LightSensor::read_register(uint8_t command) {
    const uint8_t number = register_of(command);
    // Not between a count's two bytes, which the part holds still while they are read.
    if (number % 2 == 0) catch_up();
    return registers_[number];
}

void LightSensor::write_register(uint8_t command, uint8_t value) {
    catch_up();
    registers_[register_of(command)] = value;
    // Any write starts the measurement over.
    measuring_since_ = clock_.now();
}

void LightSensor::reset_registers() {
    registers_ = {};
    registers_[Timing] = 256 - kUsualCycles;
}

unsigned LightSensor::cycles() const {
    return 256 - registers_[Timing];
}

void LightSensor::catch_up() {
    const Time period = cycles() * kCycleTime;
    const Time elapsed = clock_.now() - measuring_since_;
    if (!measuring() || elapsed < period) return;
    // Moves on by whole periods only. After 250 ms at the usual setting two have passed, and the
    // remaining 45 ms count towards the third.
    measuring_since_ += elapsed / period * period;
    store_count(Data0, light_.visible);
    store_count(Data1, light_.infrared);
}

void LightSensor::store_count(uint8_t number, double nominal_count) {
    // 300 lux is nominally 295 counts; at gain 64 and 38 cycles that gives about 18,880. Higher
    // results stop at 65,535.
    const double exact = nominal_count * kGains[registers_[Gain] % 4] * cycles() / kUsualCycles;
    const uint16_t count = std::lround(std::min<double>(exact, UINT16_MAX));
    registers_[number] = count;
    registers_[number + 1] = count >> 8;
}

}  // namespace sim
