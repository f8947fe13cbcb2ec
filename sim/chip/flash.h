#pragma once

#include "sim/chip/register_file.h"
#include "sim/machine.h"
#include "targets/k21/chip/flash.h"

namespace sim {

/// The flash interface, as far as it programs the OTP area and the option bytes. The state folder
/// keeps both, in otp.bin and option_bytes.bin.
class Flash : public RegisterFile<FlashRegisters> {
public:
    explicit Flash(Machine& machine);

    uint32_t wait_states() const;

    uint32_t read(uint32_t offset, unsigned width) override;
    void write(uint32_t offset, uint32_t value, unsigned width) override;
    void reset() override;

private:
    /// The area is read as plain memory; only programming comes over the bus.
    class OtpArea : public Peripheral {
    public:
        OtpArea(Bus& bus, Flash& flash);

        uint32_t read(uint32_t offset, unsigned width) override;
        void write(uint32_t offset, uint32_t value, unsigned width) override;
        void reset() override {}

    private:
        Flash& flash_;
    };

    void take_key(uint32_t value, uint32_t first, uint32_t second, uint32_t lock);
    void write_control(uint32_t value);
    void take_otp_word(uint32_t offset, uint32_t value, unsigned width);
    void program_quad_word(uint32_t offset);

    Machine& machine_;
    OtpArea otp_area_;
    uint32_t options_ = 0;  ///< As programmed; `OPTR` is loaded from it at reset.
    uint32_t last_key_ = 0;
    std::vector<uint32_t> quad_word_;
    Time busy_until_{};
};

}  // namespace sim
