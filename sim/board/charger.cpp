/*
 * Works out charging, status and supply from the USB level, the battery's voltage and temperature,
 * and the register file. A change to an input or a register ends in update(), which compares the
 * new status with the last one, raises flags for what differs and then switches the machine on or
 * off. Currents and ADC results are not stored but calculated at each read. Three timers act
 * later: one ends an interrupt pulse, one carries out a ship FET request, and one brings the power
 * back after a power reset.
 */
#include "sim/board/charger.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sim/fail.h"

namespace sim {
namespace {

constexpr char kName[] = "charger";
constexpr uint8_t kAddress = 0x6B;

enum Number : uint8_t {
    ChargeVoltage = 0x01,
    ChargeCurrent = 0x03,
    InputCurrent = 0x06,
    Termination = 0x09,
    Control0 = 0x0F,
    Control2 = 0x11,
    Control5 = 0x14,
    Status0 = 0x1B,
    Fault0 = 0x20,
    Flags0 = 0x22,
    Mask0 = 0x28,
    AdcControl = 0x2E,
    AdcInputCurrent = 0x31,
    AdcBatteryCurrent = 0x33,
    AdcInputVoltage = 0x35,
    AdcBatteryVoltage = 0x3B,
    AdcSystemVoltage = 0x3D,
    AdcThermistor = 0x3F,
    AdcDie = 0x41,
    AdcEnd = 0x43,
    PartInformation = 0x48,
};

/// 4200 mV, 1000 mA into the battery and 3000 mA from USB; the others are 0.
constexpr std::pair<uint8_t, uint8_t> kDefaults[] = {
    {0x01, 0x01}, {0x02, 0xA4}, {0x04, 0x64}, {0x06, 0x01}, {0x07, 0x2C},
    {0x09, 0x05}, {0x0F, 0xA2}, {0x10, 0x85}, {0x11, 0x40}, {0x14, 0x16},
    {0x17, 0x7A}, {0x18, 0x54}, {0x2E, 0x30},
};

constexpr uint8_t kResetRegisters = bit(6);  // Termination
constexpr uint8_t kChargeEnabled = bit(5);   // Control0
constexpr uint8_t kShipFetAtOnce = bit(0);   // Control2
constexpr Field kShipFetMode{1, 2};
constexpr uint8_t kSensesDischarge = bit(5);  // Control5
constexpr uint8_t kShipFetPresent = bit(7);
constexpr uint8_t kAdcEnabled = bit(7);  // AdcControl
constexpr uint32_t kShipFetPowerReset = 3;

/// A change of any of `bits` in a status register raises a flag.
struct FlagSource {
    unsigned status;
    uint8_t bits;
    unsigned flag;
};

constexpr FlagSource kFlagSources[] = {
    {0, 0x01, 0},  {0, 0x02, 1},  {0, 0x08, 3},  {2, 0x01, 9},
    {1, 0x1E, 12}, {1, 0xE0, 15}, {4, 0x01, 24}, {4, 0x08, 27},
};

constexpr Time kInterruptPulse = 256us;
constexpr Time kShipFetResponse = 1ms;
constexpr Time kShipFetDelay = 10s;
constexpr Time kPowerResetTime = 350ms;

constexpr unsigned kDefaultUsbMv = 5000;
constexpr unsigned kEmptyBatteryMv = 2500;
constexpr unsigned kPrechargeBelowMv = 3000;
constexpr unsigned kTaperMv = 50;
constexpr unsigned kLowestSystemMv = 3500;
constexpr int kPrechargeMa = 120;
constexpr int kSystemLoadUw = 750'000;
constexpr double kColdCelsius = 0;
constexpr double kHotCelsius = 60;

/// A 10 kOhm thermistor of B = 3380, beside 31.6 kOhm and below 5.23 kOhm.
double thermistor_share(double celsius) {
    // At 25 degrees the exponent is 0, so the thermistor has 10 kOhm. Beside 31.6 kOhm that makes
    // 7596 Ohm, a share of 0.592, which the ADC shows as 606 of 1024.
    const double thermistor = 10'000 * std::exp(3380 * (1 / (celsius + 273.15) - 1 / 298.15));
    const double lower = 1 / (1 / thermistor + 1 / 31'600.0);
    return lower / (lower + 5230);
}

}  // namespace

Charger::Charger(Machine& machine, I2c& bus, Pin& interrupt)
    : I2cPart(bus, kAddress),
      machine_(machine),
      interrupt_(interrupt),
      interrupt_timer_(machine.clock, [this] { interrupt_.release(); }),
      ship_fet_timer_(machine.clock, [this] { switch_ship_fet(); }),
      restart_timer_(machine.clock, [this] { update(); }),
      usb_mv_(kDefaultUsbMv) {
    interrupt_.pull(true);
    reset_registers();
    // Taken before any listener is attached, so the first update() flags only what has changed
    // since construction.
    last_status_ = status();

    usb.changed.listen([this](bool plugged_in) {
        // Cleared on plugging in, so that pulling the cable later falls back on the battery
        // instead of into ship mode.
        if (plugged_in) ship_mode_ = false;
        if (!plugged_in) usb_mv_ = kDefaultUsbMv;
        update();
    });
    machine.power_lost.listen([this] { reset_registers(); });
    machine.chip_reset.listen([this] {
        // Power that was cut from outside has come back, as if the battery had been put in anew.
        if (!machine_.powered()) return;
        ship_mode_ = false;
        // update() keeps the machine off while this timer runs, so it has to stop first.
        restart_timer_.stop();
        update();
    });
}

void Charger::set_usb_mv(unsigned millivolts) {
    // Needs no update(): neither the status nor the supply depends on the voltage, only on whether
    // the cable is in.
    usb_mv_ = millivolts;
}

void Charger::set_battery_mv(unsigned millivolts) {
    battery_mv_ = millivolts;
    update();
}

void Charger::set_battery_celsius(double celsius) {
    battery_celsius_ = celsius;
    update();
}

unsigned Charger::limit(uint8_t number) const {
    // The high byte comes first and a step is 10 mV or 10 mA. The default charge voltage 0x01,
    // 0xA4 is 420, thus 4200 mV.
    return (registers_[number] << 8 | registers_[number + 1]) * 10;
}

unsigned Charger::input_limit_ma() const {
    return limit(InputCurrent);
}

unsigned Charger::charge_limit_ma() const {
    return limit(ChargeCurrent);
}

unsigned Charger::charge_limit_mv() const {
    return limit(ChargeVoltage);
}

bool Charger::charge_enabled() const {
    return registers_[Control0] & kChargeEnabled;
}

Charger::Phase Charger::phase() const {
    const bool temperate = battery_celsius_ >= kColdCelsius && battery_celsius_ <= kHotCelsius;
    if (!usb.level() || !battery_mv_ || !charge_enabled() || !temperate) return Phase::NotCharging;
    // The order decides. With a limit of 4200 mV, 4200 is Done, 4150 to 4199 is Taper, and only
    // below that does the precharge threshold count.
    if (battery_mv_ >= charge_limit_mv()) return Phase::Done;
    if (battery_mv_ + kTaperMv >= charge_limit_mv()) return Phase::Taper;
    return battery_mv_ < kPrechargeBelowMv ? Phase::Precharge : Phase::Fast;
}

int Charger::battery_ma() const {
    const int battery_mv = battery_mv_;
    // No battery, no current; this also keeps the divisions below from dividing by 0.
    if (battery_mv == 0) return 0;
    if (!usb.level()) return -kSystemLoadUw / battery_mv;

    // mA times mV gives microwatts. 3000 mA at 5000 mV less the system's 750,000 leaves
    // 14,250,000, or 3653 mA at 3900 mV, which the charge limit then cuts to 1000.
    const int spare_ma = (int(input_limit_ma() * usb_mv_) - kSystemLoadUw) / battery_mv;
    const int most_ma = std::clamp<int>(spare_ma, 0, charge_limit_ma());
    switch (phase()) {
    case Phase::Precharge: return std::min(most_ma, kPrechargeMa);
    case Phase::Fast: return most_ma;
    // Falls in a straight line to 0 at the limit: 25 mV below it, half of most_ma is left. phase()
    // guarantees that the difference is positive.
    case Phase::Taper: return most_ma * (charge_limit_mv() - battery_mv_) / kTaperMv;
    default: return 0;
    }
}

Charger::Status Charger::status() const {
    constexpr uint8_t kInputPresentAndGood = 0x0B;
    constexpr uint8_t kUnknownAdapter = 5 << 1;
    Status status{};
    status[0] = usb.level() ? kInputPresentAndGood : 0;
    // The phase sits in bits 5 to 7 and the adapter in bits 1 to 4, the two masks by which
    // kFlagSources tells their changes apart.
    status[1] = static_cast<uint8_t>(phase()) << 5 | (usb.level() ? kUnknownAdapter : 0);
    status[2] = battery_mv_ != 0;
    status[4] = (battery_celsius_ < kColdCelsius) << 3 | (battery_celsius_ > kHotCelsius);
    return status;
}

int Charger::adc_result(uint8_t number) const {
    // The default of AdcControl leaves this bit clear, so all results are 0 until the firmware
    // sets it.
    if (!(registers_[AdcControl] & kAdcEnabled)) return 0;
    switch (number) {
    case AdcInputCurrent:
        // What the system and the battery take together, as a current at the USB voltage: (750,000
        // + 1000 * 3900) / 5000 = 930 mA. With USB present battery_ma() is never negative.
        return usb_mv() ? (kSystemLoadUw + battery_ma() * battery_mv_) / usb_mv() : 0;
    case AdcBatteryCurrent:
        return registers_[Control5] & kSensesDischarge ? battery_ma() : std::max(battery_ma(), 0);
    case AdcInputVoltage: return usb_mv();
    case AdcBatteryVoltage: return battery_mv_;
    case AdcSystemVoltage:
        return usb.level() ? std::max(battery_mv_, kLowestSystemMv) : battery_mv_;
    case AdcThermistor: return std::lround(thermistor_share(battery_celsius_) * 1024);
    // In steps of half a degree: 35 degrees read as 70.
    case AdcDie: return std::lround(die_celsius * 2);
    default: return 0;
    }
}

uint8_t Charger::read_register(uint8_t number) {
    if (number >= registers_.size()) fail(kName, "no register 0x%02x", number);
    if (number >= Status0 && number < Fault0) return status()[number - Status0];
    if (number >= Fault0 && number < Flags0) return fault_status >> 8 * (number - Fault0);
    // Reading a flag register clears it, so each flag is seen once.
    if (number >= Flags0 && number < Mask0) return std::exchange(registers_[number], 0);
    if (number >= AdcInputCurrent && number < AdcEnd) {
        // Results start at odd numbers with their high byte. 930 is 0x03A2: register 0x31 gives
        // 0x03 and 0x32 gives 0xA2.
        const bool high_byte = number % 2;
        return high_byte ? adc_result(number) >> 8 : adc_result(number - 1);
    }
    if (number == PartInformation) return part_information;
    return registers_[number];
}

void Charger::write_register(uint8_t number, uint8_t value) {
    // The second condition also covers every number past the end of registers_, so the store below
    // stays within the array.
    if ((number >= Status0 && number < Mask0) || number >= AdcInputCurrent) {
        fail(kName, "register 0x%02x cannot be written", number);
    }
    registers_[number] = value;
    // Comes after the store, so the reset bit itself is overwritten by the default.
    if (number == Termination && (value & kResetRegisters)) reset_registers();
    if (number == Control2 && kShipFetMode.of(value) != 0) {
        // The mode stays in the register until the timer fires. Writing 0 there meanwhile does not
        // stop the timer, but switch_ship_fet() then finds no mode and does nothing.
        ship_fet_timer_.start(value & kShipFetAtOnce ? kShipFetResponse : kShipFetDelay);
    }
    update();
}

void Charger::reset_registers() {
    registers_ = {};
    for (const auto& [number, value] : kDefaults) registers_[number] = value;
    // Drops a pending ship FET request along with its setting. restart_timer_ is left alone, so a
    // power reset under way keeps its full length.
    ship_fet_timer_.stop();
}

void Charger::switch_ship_fet() {
    const uint32_t mode = kShipFetMode.of(registers_[Control2]);
    // Cleared before anything else, even if no ship FET is present, so a request is carried out
    // once at most.
    registers_[Control2] &= ~kShipFetMode.mask();
    if (mode == 0 || !(registers_[Control5] & kShipFetPresent)) return;

    if (mode == kShipFetPowerReset) {
        // The update() below sees this timer running and cuts the power, with or without USB; the
        // timer's own update() restores it.
        restart_timer_.start(kPowerResetTime);
    } else if (!usb.level()) {
        ship_mode_ = true;
    }
    update();
}

void Charger::update() {
    // last_status_ takes the new status and `changed` the old one; the XOR then leaves just the
    // bits that differ.
    Status changed = std::exchange(last_status_, status());
    for (size_t i = 0; i < changed.size(); ++i) changed[i] ^= last_status_[i];
    raise_flags(changed);

    const bool supplied = usb.level() || (battery_mv_ > kEmptyBatteryMv && !ship_mode_);
    if (supplied && !restart_timer_.running()) {
        machine_.power_on();
    } else {
        machine_.power_off();
    }
}

void Charger::raise_flags(const Status& changed) {
    for (const FlagSource& source : kFlagSources) {
        if (!(changed[source.status] & source.bits)) continue;
        const uint8_t flag = bit(source.flag % 8);
        // Flags are numbered through the registers, eight to each: flag 12 is bit 4 of the second.
        registers_[Flags0 + source.flag / 8] |= flag;
        // A masked flag is still set for the firmware to read, but gives no pulse.
        if (registers_[Mask0 + source.flag / 8] & flag) continue;
        // A pulse of its own, also in the middle of another.
        interrupt_.release();
        interrupt_.drive(false);
        interrupt_timer_.start(kInterruptPulse);
    }
}

}  // namespace sim
