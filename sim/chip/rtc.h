#pragma once

#include "sim/chip/pwr.h"
#include "sim/machine.h"
#include "targets/k21/chip/rtc.h"

namespace sim {

/// The real-time clock, and with it the whole backup domain: the crystal's control word, the backup
/// registers and the backup SRAM. A reset leaves all that alone and a loss of power clears it.
/// Between two runs of the simulator it stands still, in the state folder.
///
/// The calendar is worked out when it is read, so a running clock costs nothing.
class Rtc : public Peripheral {
public:
    Rtc(Machine& machine, const Pwr& pwr);

    /// The clock controller's `BDCR`.
    uint32_t domain_control() const { return domain_.control; }
    void set_domain_control(uint32_t value);

    uint32_t read(uint32_t offset, unsigned width) override;
    void write(uint32_t offset, uint32_t value, unsigned width) override;
    void reset() override;

private:
    class Tamp : public Peripheral {
    public:
        Tamp(Bus& bus, Rtc& rtc);

        uint32_t read(uint32_t offset, unsigned) override { return word(offset); }
        void write(uint32_t offset, uint32_t value, unsigned width) override;
        void reset() override {}

    private:
        uint32_t& word(uint32_t offset);

        Rtc& rtc_;
    };

    struct Domain {
        uint32_t control = 0;
        uint32_t time = 0;
        uint32_t date = RTC_DR_WEEKDAY(1) | RTC_DR_MONTH(1) | RTC_DR_DAY(1);
        uint32_t subseconds = 0;
        uint32_t prescalers = RTC_PRER_PREDIV_A(127) | RTC_PRER_PREDIV_S(255);
        uint32_t configuration = 0;
        uint32_t privileges = 0;
        uint32_t stopped = false;  ///< In initialisation mode.
        uint32_t tamp_security = 0;
        uint32_t tamp_privileges = 0;
        std::array<uint32_t, 32> backup{};
    };

    enum class Protection { Locked, FirstKey, Open };

    void load();
    void save();
    void require_domain_access() const;
    void require_unlocked(bool stopped) const;
    void write_status(uint32_t value);
    void shift(uint32_t value);
    void catch_up();
    void add_seconds(uint64_t count);
    void lose_synchronisation();

    Machine& machine_;
    const Pwr& pwr_;
    Tamp tamp_;
    Domain domain_;
    Protection protection_ = Protection::Locked;
    Time counted_until_{};
    Time synchronised_at_{};
    bool frozen_ = false;  ///< From a read of the sub-seconds or the time to one of the date.
};

}  // namespace sim
