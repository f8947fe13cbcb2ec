/*
 * Keeps the power controller's registers as plain storage and derives the ready flags from the
 * enable bits at each read, so a poll for readiness succeeds at once.
 */
#pragma once

#include "sim/chip/register_file.h"
#include "targets/k21/chip/pwr.h"

namespace sim {

/// The power controller. Its regulators are ready as soon as they are asked for.
class Pwr : public RegisterFile<PwrRegisters> {
public:
    explicit Pwr(Bus& bus) : RegisterFile(bus, "PWR", PWR, RCC_GATE_PWR) {}

    uint32_t voltage_range() const { return PWR_VOSR_VOS.of(peek(kVosr)); }
    bool backup_domain_writable() const {
        return peek(offsetof(PwrRegisters, DBPR)) & PWR_DBPR_DBP;
    }

    uint32_t read(uint32_t offset, unsigned) override {
        const uint32_t value = word(offset);
        if (offset != kVosr) return value;
        // Stored ready bits are masked off first, so BOOSTRDY written without BOOSTEN still reads
        // as 0. VOSRDY reads as set whatever was written.
        return (value & ~(PWR_VOSR_BOOSTRDY | PWR_VOSR_USBBOOSTRDY)) | PWR_VOSR_VOSRDY |
               (value & PWR_VOSR_BOOSTEN ? PWR_VOSR_BOOSTRDY : 0) |
               (value & PWR_VOSR_USBBOOSTEN ? PWR_VOSR_USBBOOSTRDY : 0);
    }

private:
    static constexpr uint32_t kVosr = offsetof(PwrRegisters, VOSR);
};

}  // namespace sim
