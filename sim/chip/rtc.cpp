/*
 * Keeps calendar time without a periodic timer: catch_up() counts the steps that have passed since
 * the last call and moves the sub-seconds, time and date on together. It therefore has to run
 * before anything that changes the clock's source, its prescalers or its running state, or old
 * time would be counted at the new settings. All that outlives a reset sits in domain_, which is
 * saved to the state folder as raw bytes along with the backup SRAM. The write-protection key, the
 * read freeze and the synchronisation wait live outside it and start afresh at each reset.
 */
#include "sim/chip/rtc.h"

#include <algorithm>

#include "sim/chip/memory.h"
#include "sim/fail.h"

namespace sim {
namespace {

constexpr char kDomainFile[] = "rtc.bin";
constexpr char kSramFile[] = "backup_sram.bin";

constexpr uint32_t kCrystalHz = 32'768;
// Two periods of the crystal, about 61 microseconds, pass before RSF is seen again.
constexpr Time kSynchronisationTime = duration_of(2, kCrystalHz);
constexpr int kFirstYear = 2000;

unsigned decimal(Field field, uint32_t word) {
    // Takes BCD apart: 0x23 is 35, and 35 / 16 * 10 + 35 % 16 = 23.
    return field.of(word) / 16 * 10 + field.of(word) % 16;
}

uint32_t bcd(Field field, unsigned value) {
    return field(value / 10 * 16 + value % 10);
}

template <typename T>
std::span<uint8_t> bytes_of(T& object) {
    // The raw memory is the file format, so any change to the order or size of the members of
    // Domain changes what an existing file means.
    return {reinterpret_cast<uint8_t*>(&object), sizeof(object)};
}

}  // namespace

Rtc::Rtc(Machine& machine, const Pwr& pwr)
    : Peripheral(machine.bus, "RTC", RTC.address, sizeof(RtcRegisters), RCC_GATE_RTCAPB),
      machine_(machine),
      pwr_(pwr),
      tamp_(machine.bus, *this) {
    load();
    machine.saving.listen([this] { save(); });
    machine.power_lost.listen([this] {
        // Puts the default date and prescalers back, not just zeros.
        domain_ = {};
        std::ranges::fill(memory::backup_sram(), 0);
    });
}

void Rtc::load() {
    machine_.state.load(kDomainFile, bytes_of(domain_));
    machine_.state.load(kSramFile, memory::backup_sram());
    // A simulator that is killed, and so saves nothing, has lost its power.
    std::filesystem::remove(machine_.state.path(kDomainFile));
    // The files are gone once loaded, and only save() writes them again.
    std::filesystem::remove(machine_.state.path(kSramFile));
}

void Rtc::save() {
    // counted_until_ is not saved, so time still uncounted at this point would be lost.
    catch_up();
    machine_.state.save(kDomainFile, bytes_of(domain_));
    machine_.state.save(kSramFile, memory::backup_sram());
}

void Rtc::set_domain_control(uint32_t value) {
    // Writing back an unchanged value passes even while the domain is write-protected.
    if (value == domain_.control) return;
    require_domain_access();
    // Time up to now still belongs to the old clock setting.
    catch_up();
    if (value & RCC_BDCR_BDRST) {
        // Clears the calendar and the backup registers as well, but leaves the backup SRAM alone.
        domain_ = {.control = RCC_BDCR_BDRST};
        return;
    }
    const uint32_t source = RCC_BDCR_RTCSEL.of(domain_.control);
    // A source can be chosen once, from 0; after that only the same choice is accepted.
    if (source != 0 && source != RCC_BDCR_RTCSEL.of(value)) {
        fail(name(), "only a reset of the backup domain frees the choice of the clock");
    }
    value &= ~(RCC_BDCR_LSERDY | RCC_BDCR_LSESYSRDY);
    // The crystal is ready in the same write that turns it on, and written ready bits are ignored.
    if (value & RCC_BDCR_LSEON) {
        value |= RCC_BDCR_LSERDY | (value & RCC_BDCR_LSESYSEN ? RCC_BDCR_LSESYSRDY : 0);
    }
    domain_.control = value;
}

uint32_t Rtc::read(uint32_t offset, unsigned) {
    // After a read of SSR or TR the calendar stands still until DR is read, so the three agree.
    // Otherwise a time read just before midnight could be paired with the next day's date.
    if (!frozen_) catch_up();
    switch (offset) {
    case offsetof(RtcRegisters, SSR): frozen_ = true; return domain_.subseconds;
    case offsetof(RtcRegisters, TR): frozen_ = true; return domain_.time;
    case offsetof(RtcRegisters, DR): frozen_ = false; return domain_.date;
    case offsetof(RtcRegisters, PRER): return domain_.prescalers;
    case offsetof(RtcRegisters, CR): return domain_.configuration;
    case offsetof(RtcRegisters, PRIVCFGR): return domain_.privileges;
    case offsetof(RtcRegisters, ICSR):
        if (domain_.stopped) return RTC_ICSR_INIT | RTC_ICSR_INITF;
        return machine_.clock.now() >= synchronised_at_ ? RTC_ICSR_RSF : 0;
    default: unknown_register(offset);
    }
}

void Rtc::write(uint32_t offset, uint32_t value, unsigned) {
    require_domain_access();
    catch_up();
    // These four registers need both keys entered and the calendar stopped.
    const auto initialise = [&](uint32_t& word) {
        require_unlocked(true);
        word = value;
    };
    switch (offset) {
    case offsetof(RtcRegisters, TR): return initialise(domain_.time);
    case offsetof(RtcRegisters, DR): return initialise(domain_.date);
    case offsetof(RtcRegisters, PRER): return initialise(domain_.prescalers);
    case offsetof(RtcRegisters, CR): return initialise(domain_.configuration);
    case offsetof(RtcRegisters, PRIVCFGR): domain_.privileges = value; return;
    case offsetof(RtcRegisters, ICSR): return write_status(value);
    case offsetof(RtcRegisters, SHIFTR): return shift(value);
    case offsetof(RtcRegisters, WPR):
        // The keys count only in direct succession. Any other value locks again, except that KEY1
        // always starts a new attempt.
        if (value == RTC_WPR_KEY2 && protection_ == Protection::FirstKey) {
            protection_ = Protection::Open;
        } else {
            protection_ = value == RTC_WPR_KEY1 ? Protection::FirstKey : Protection::Locked;
        }
        return;
    default: unknown_register(offset);
    }
}

void Rtc::reset() {
    protection_ = Protection::Locked;
    frozen_ = false;
    lose_synchronisation();
}

void Rtc::require_domain_access() const {
    if (!pwr_.backup_domain_writable()) fail(name(), "the backup domain is write-protected");
}

void Rtc::require_unlocked(bool stopped) const {
    if (protection_ != Protection::Open) fail(name(), "written without the key");
    if (stopped != bool(domain_.stopped)) {
        fail(name(), "that write needs the calendar %s", stopped ? "stopped" : "running");
    }
}

void Rtc::write_status(uint32_t value) {
    const bool stop = value & RTC_ICSR_INIT;
    // Only a change of INIT needs the key: entering needs a running calendar, leaving a stopped
    // one.
    if (stop != bool(domain_.stopped)) {
        require_unlocked(!stop);
        domain_.stopped = stop;
        // Starts the second afresh from the top, both on stopping and on starting.
        domain_.subseconds = RTC_PRER_PREDIV_S.of(domain_.prescalers);
        lose_synchronisation();
    } else if (!(value & RTC_ICSR_RSF)) {
        lose_synchronisation();
    }
}

void Rtc::shift(uint32_t value) {
    require_unlocked(false);
    // The counter runs down, so adding to it sets the clock back. With PREDIV_S = 255, SUBFS = 64
    // together with ADD1S moves the clock on by 1 - 64/256 = 0.75 s. The sum may exceed PREDIV_S,
    // which catch_up() counts down like any other value.
    domain_.subseconds += RTC_SHIFTR_SUBFS.of(value);
    if (value & RTC_SHIFTR_ADD1S) add_seconds(1);
    lose_synchronisation();
}

void Rtc::lose_synchronisation() {
    synchronised_at_ = machine_.clock.now() + kSynchronisationTime;
}

void Rtc::catch_up() {
    constexpr uint32_t kClocked =
        RCC_BDCR_RTCEN | RCC_BDCR_LSERDY | RCC_BDCR_RTCSEL(RCC_RTCSEL_LSE);
    const Time now = machine_.clock.now();
    if (domain_.stopped || (domain_.control & kClocked) != kClocked) {
        // Moves the reference along while nothing is counted, so that a later start does not add
        // the time spent standing still.
        counted_until_ = now;
        return;
    }

    const uint32_t step_hz = kCrystalHz / (RTC_PRER_PREDIV_A.of(domain_.prescalers) + 1);
    uint64_t steps = count_in(now - counted_until_, step_hz);
    // Advances by whole steps only. The remainder stays for the next call, so frequent reads do
    // not slow the clock.
    counted_until_ += duration_of(steps, step_hz);
    if (steps <= domain_.subseconds) {
        domain_.subseconds -= steps;
        return;
    }

    // The sub-seconds count down, and a second ends when they start again from the top.
    const uint32_t top = RTC_PRER_PREDIV_S.of(domain_.prescalers);
    steps -= domain_.subseconds + 1;
    domain_.subseconds = top - steps % (top + 1);
    // With 10 left, a top of 255 and 300 steps, 11 steps end the first second and 289 remain. That
    // is one more full second and 33 steps, so two seconds are added and the sub-seconds stand at
    // 222.
    add_seconds(1 + steps / (top + 1));
}

void Rtc::add_seconds(uint64_t count) {
    using namespace std::chrono;
    uint32_t& time = domain_.time;
    uint32_t& date = domain_.date;

    // The count goes into the sum before the split, so one call can carry over any number of
    // minutes, hours and days.
    const seconds total = hours(decimal(RTC_TR_HOUR, time)) +
                          minutes(decimal(RTC_TR_MINUTE, time)) +
                          seconds(decimal(RTC_TR_SECOND, time) + count);
    const days passed = floor<days>(total);
    const hh_mm_ss of_day(total - passed);
    time = bcd(RTC_TR_HOUR, of_day.hours().count()) | bcd(RTC_TR_MINUTE, of_day.minutes().count()) |
           bcd(RTC_TR_SECOND, of_day.seconds().count());
    if (passed == days(0)) return;

    const year_month_day before(year(kFirstYear + decimal(RTC_DR_YEAR, date)),
                                month(decimal(RTC_DR_MONTH, date)), day(decimal(RTC_DR_DAY, date)));
    const year_month_day after(sys_days(before) + passed);
    // The year keeps two digits, so 2099 is followed by 00, read back as 2000. Weekdays run from 1
    // to 7: from 7, one day on gives (7 + 1 - 1) % 7 + 1 = 1.
    date = bcd(RTC_DR_YEAR, int(after.year()) % 100) | bcd(RTC_DR_MONTH, unsigned(after.month())) |
           bcd(RTC_DR_DAY, unsigned(after.day())) |
           RTC_DR_WEEKDAY((RTC_DR_WEEKDAY.of(date) + passed.count() - 1) % 7 + 1);
}

Rtc::Tamp::Tamp(Bus& bus, Rtc& rtc)
    : Peripheral(bus, "TAMP", TAMP.address, sizeof(TampRegisters), RCC_GATE_RTCAPB), rtc_(rtc) {}

void Rtc::Tamp::write(uint32_t offset, uint32_t value, unsigned) {
    // Only writes need access to the domain; reads go straight to word().
    rtc_.require_domain_access();
    word(offset) = value;
}

// Nothing is stored in this block: each register maps to a word of domain_, and so survives a
// reset and is saved with the rest.
uint32_t& Rtc::Tamp::word(uint32_t offset) {
    constexpr uint32_t kBackup = offsetof(TampRegisters, BKPR);
    if (offset >= kBackup) return rtc_.domain_.backup[(offset - kBackup) / sizeof(Register)];
    if (offset == offsetof(TampRegisters, SECCFGR)) return rtc_.domain_.tamp_security;
    if (offset == offsetof(TampRegisters, PRIVCFGR)) return rtc_.domain_.tamp_privileges;
    unknown_register(offset);
}

}  // namespace sim
