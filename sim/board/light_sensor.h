#pragma once

#include "sim/board/i2c_part.h"

namespace sim {

/// The BH1730 ambient light sensor. A change of light shows at the end of the running measurement.
class LightSensor final : public I2cPart {
public:
    /// What the two channels count in the usual 102.6 ms at gain 1.
    struct Light {
        double visible;
        double infrared;
    };

    LightSensor(Machine& machine, I2c& bus);

    /// Light with a tenth as much infrared, as from a white LED.
    void set_lux(double lux);
    double lux() const { return lux_; }

    /// Light of any colour. `lux` does not follow.
    void set_light(Light light);

    bool measuring() const;

private:
    uint8_t read_register(uint8_t number) override;
    void write_register(uint8_t number, uint8_t value) override;

    void reset_registers();
    void catch_up();
    void store_count(uint8_t number, double nominal_count);
    unsigned cycles() const;

    const Clock& clock_;
    std::array<uint8_t, 0x18> registers_{};
    Time measuring_since_{};
    Light light_{};
    double lux_ = 0;
};

}  // namespace sim
