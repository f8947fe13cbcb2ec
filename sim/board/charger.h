/// The BQ25798 charger with the battery behind it and the USB supply before it.
#pragma once

#include "sim/board/i2c_part.h"

namespace sim {

/// It powers the machine while it has USB, or a battery that is neither empty nor cut off by the
/// ship FET. The battery's voltage is what was set: it neither fills nor drains by itself.
class Charger final : public I2cPart {
public:
    Charger(Machine& machine, I2c& bus, Pin& interrupt);

    /// Whether the cable is plugged in. Plugging it in also ends ship mode.
    Wire usb{true};

    /// What the source has agreed to. Back to 5 V when the cable is pulled.
    void set_usb_mv(unsigned millivolts);
    unsigned usb_mv() const { return usb.level() ? usb_mv_ : 0; }

    /// 0 takes the battery out.
    void set_battery_mv(unsigned millivolts);
    unsigned battery_mv() const { return battery_mv_; }

    /// Below 0 and above 60 degrees the battery is not charged.
    void set_battery_celsius(double celsius);
    double battery_celsius() const { return battery_celsius_; }

    double die_celsius = 35;

    /// The part number in bits 3 to 5, and the revision below them.
    uint8_t part_information = 0x19;

    /// What the two fault registers show, the first in the low byte.
    uint16_t fault_status = 0;

    /// Positive while charging.
    int battery_ma() const;

    bool in_ship_mode() const { return ship_mode_; }

    // What the firmware has set.
    unsigned input_limit_ma() const;
    unsigned charge_limit_ma() const;
    unsigned charge_limit_mv() const;
    bool charge_enabled() const;
    uint8_t setting(uint8_t number) const { return registers_.at(number); }

private:
    enum class Phase { NotCharging = 0, Precharge = 2, Fast = 3, Taper = 4, Done = 7 };
    using Status = std::array<uint8_t, 5>;

    uint8_t read_register(uint8_t number) override;
    void write_register(uint8_t number, uint8_t value) override;

    void reset_registers();
    void switch_ship_fet();
    void update();
    void raise_flags(const Status& changed);
    Phase phase() const;
    Status status() const;
    int adc_result(uint8_t number) const;
    unsigned limit(uint8_t number) const;

    Machine& machine_;
    Pin& interrupt_;
    Timer interrupt_timer_;
    Timer ship_fet_timer_;
    Timer restart_timer_;

    std::array<uint8_t, 0x49> registers_{};
    Status last_status_{};
    unsigned usb_mv_;
    unsigned battery_mv_ = 3900;
    double battery_celsius_ = 25;
    bool ship_mode_ = false;
};

}  // namespace sim
