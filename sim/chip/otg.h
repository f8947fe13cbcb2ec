#pragma once

#include "sim/chip/register_file.h"
#include "targets/k21/chip/otg.h"

namespace sim {

/// The USB controller, as far as its power-up: always idle, and done with a reset at once.
class Otg : public RegisterFile<OtgRegisters> {
public:
    explicit Otg(Bus& bus) : RegisterFile(bus, "OTG_HS", OTG_HS, RCC_GATE_OTG_HS) {}

    uint32_t read(uint32_t offset, unsigned width) override {
        if (offset == offsetof(OtgRegisters, GRSTCTL)) return OTG_GRSTCTL_AHBIDL;
        return RegisterFile::read(offset, width);
    }
};

}  // namespace sim
