#include "targets/k21/daxo_hal/daxo_hal_rtc.h"

#include "lib/daxo/daxo.h"
#include "lib/toolbox/timers.h"
#include "targets/k21/chip/pwr.h"
#include "targets/k21/chip/rcc.h"
#include "targets/k21/chip/rtc.h"
#include "targets/k21/daxo_hal/daxo_hal_bus.h"

namespace {

constexpr char kTag[] = "DaxoHalRtc";

/// In backup register 0 once the clock has been set.
constexpr uint32_t kSetMarker = 4337;

constexpr uint32_t kPrescalers = RTC_PRER_PREDIV_A(127) | RTC_PRER_PREDIV_S(255);
constexpr uint16_t kFirstYear = 2000;
constexpr uint16_t kLastYear = 2099;
constexpr time_t kFactoryTimestamp = 1'767'225'600;  // 2026-01-01 00:00:00
constexpr uint32_t kSyncTimeoutUs = 1'000'000;

constexpr uint32_t to_bcd(uint32_t value) {
    return value / 10 << 4 | value % 10;
}

constexpr uint8_t from_bcd(uint32_t bcd) {
    return static_cast<uint8_t>((bcd >> 4) * 10 + (bcd & 0xF));
}

/// Lifts the write protection of the clock's registers for its scope.
class Unlocked {
public:
    Unlocked() {
        RTC->WPR.write(RTC_WPR_KEY1);
        RTC->WPR.write(RTC_WPR_KEY2);
    }
    ~Unlocked() { RTC->WPR.write(RTC_WPR_LOCK); }

private:
    daxo::CriticalSection critical_;
};

void stop_calendar() {
    RTC->ICSR.set(RTC_ICSR_INIT);
    RTC->ICSR.wait_until_set(RTC_ICSR_INITF);
}

void start_calendar() {
    RTC->ICSR.clear(RTC_ICSR_INIT);
    RTC->ICSR.wait_until_set(RTC_ICSR_RSF);
}

void configure_calendar() {
    // Stopping the calendar drops the running second, which would add up over resets.
    if (RTC->PRER.read() == kPrescalers && !RTC->CR.any(RTC_CR_FMT) &&
        !RTC->ICSR.any(RTC_ICSR_INIT)) {
        return;
    }
    Unlocked unlocked;
    stop_calendar();
    RTC->CR.clear(RTC_CR_FMT);
    RTC->PRER.write(kPrescalers);
    start_calendar();
}

void restart_backup_domain_on_lse() {
    const bool power_clock_was_on = RCC->ENR[RCC_GATE_PWR.group].any(RCC_GATE_PWR.mask);
    daxo_hal_bus_enable(DaxoHalBusPWR);
    PWR->DBPR.set(PWR_DBPR_DBP);
    PWR->DBPR.wait_until_set(PWR_DBPR_DBP);

    // Only a reset of the domain lets the clock source be chosen again.
    RCC->BDCR.set(RCC_BDCR_BDRST);
    RCC->BDCR.clear(RCC_BDCR_BDRST);
    RCC->BDCR.write_field(RCC_BDCR_LSEDRV, 0);
    RCC->BDCR.set(RCC_BDCR_LSEON);
    RCC->BDCR.wait_until_set(RCC_BDCR_LSERDY);
    RCC->BDCR.write_field(RCC_BDCR_RTCSEL, RCC_RTCSEL_LSE);

    RCC->ENR[RCC_GATE_PWR.group].assign(RCC_GATE_PWR.mask, power_clock_was_on);
}

struct Snapshot {
    uint32_t prescaler;
    uint32_t subseconds;
    uint32_t time;
    uint32_t date;
};

Snapshot take_snapshot() {
    for (;;) {
        const PreciseTimer timer = precise_timer_create(kSyncTimeoutUs);
        for (;;) {
            // In this order, so that time spent in other threads is never blamed on the clock.
            const bool expired = precise_timer_is_expired(timer);
            if (RTC->ICSR.any(RTC_ICSR_RSF)) break;
            daxo_check(!expired, "RTC sync timeout: RS flag not set in time");
            daxo_thread_yield();
        }

        daxo::CriticalSection critical;
        if (!RTC->ICSR.any(RTC_ICSR_RSF)) continue;
        // Reading the sub-seconds freezes time and date until the date has been read.
        const Snapshot snapshot{RTC->PRER.read_field(RTC_PRER_PREDIV_S), RTC->SSR.read(),
                                RTC->TR.read(), RTC->DR.read()};
        RTC->ICSR.clear(RTC_ICSR_RSF);
        return snapshot;
    }
}

}  // namespace

void daxo_hal_rtc_init_early() {
    if (RCC->BDCR.read_field(RCC_BDCR_RTCSEL) != RCC_RTCSEL_LSE) restart_backup_domain_on_lse();
    RCC->BDCR.set(RCC_BDCR_RTCEN);
    daxo_hal_bus_enable(DaxoHalBusRTCAPB);
    RCC->SMENR[RCC_GATE_RTCAPB.group].set(RCC_GATE_RTCAPB.mask);
}

void daxo_hal_rtc_deinit_early() {}

void daxo_hal_rtc_init() {
    configure_calendar();

    TAMP->PRIVCFGR.clear(TAMP_PRIVCFGR_BKPRWPRIV | TAMP_PRIVCFGR_BKPWPRIV);
    TAMP->SECCFGR.clear(TAMP_SECCFGR_BKPRWSEC.mask() | TAMP_SECCFGR_BKPWSEC.mask());
    RTC->PRIVCFGR.clear(RTC_PRIVCFGR_ALL);

    if (TAMP->BKPR[0].read() != kSetMarker) {
        TAMP->BKPR[0].write(kSetMarker);
        const DateTimeMs start{datetime_timestamp_to_datetime(kFactoryTimestamp), 0};
        daxo_hal_rtc_set_datetime(&start);
    }
    DAXO_LOG_I(kTag, "Init OK");
}

DateTimeMs daxo_hal_rtc_get_datetime() {
    daxo_check(!cpu_in_interrupt());
    const auto [prescaler, subseconds, time, date] = take_snapshot();

    DateTimeMs now{};
    now.dt.year = kFirstYear + from_bcd(RTC_DR_YEAR.of(date));
    now.dt.month = from_bcd(RTC_DR_MONTH.of(date));
    now.dt.dayofmonth = from_bcd(RTC_DR_DAY.of(date));
    now.dt.dayofweek = static_cast<uint8_t>(RTC_DR_WEEKDAY.of(date));
    now.dt.hour = from_bcd(RTC_TR_HOUR.of(time));
    now.dt.minute = from_bcd(RTC_TR_MINUTE.of(time));
    now.dt.second = from_bcd(RTC_TR_SECOND.of(time));

    // After a shift the calendar is one second ahead until the sub-seconds have caught up.
    if (subseconds > prescaler) {
        now.dt = datetime_timestamp_to_datetime(datetime_datetime_to_timestamp(&now.dt) - 1);
    }
    const uint32_t steps = prescaler + 1;
    now.millis = static_cast<uint16_t>((prescaler - subseconds % steps) * 1000 / steps);
    return now;
}

bool daxo_hal_rtc_set_datetime(const DateTimeMs* datetime) {
    daxo_check(!cpu_in_interrupt());
    daxo_check(datetime);
    const DateTime& dt = datetime->dt;
    if (dt.year < kFirstYear || dt.year > kLastYear) return false;

    Unlocked unlocked;
    stop_calendar();
    RTC->TR.modify(RTC_TR_HOUR.mask() | RTC_TR_MINUTE.mask() | RTC_TR_SECOND.mask(),
                   RTC_TR_HOUR(to_bcd(dt.hour)) | RTC_TR_MINUTE(to_bcd(dt.minute)) |
                       RTC_TR_SECOND(to_bcd(dt.second)));
    RTC->DR.modify(
        RTC_DR_YEAR.mask() | RTC_DR_MONTH.mask() | RTC_DR_DAY.mask() | RTC_DR_WEEKDAY.mask(),
        RTC_DR_YEAR(to_bcd(dt.year - kFirstYear)) | RTC_DR_MONTH(to_bcd(dt.month)) |
            RTC_DR_DAY(to_bcd(dt.dayofmonth)) | RTC_DR_WEEKDAY(dt.dayofweek));
    start_calendar();

    // The sub-seconds cannot be written: go one second forward, and back by what is too much.
    const uint32_t prescaler = RTC->PRER.read_field(RTC_PRER_PREDIV_S);
    const uint32_t steps = datetime->millis * (prescaler + 1) / 1000;
    RTC->SHIFTR.write(RTC_SHIFTR_ADD1S | RTC_SHIFTR_SUBFS(prescaler - steps));
    return true;
}

time_t daxo_hal_rtc_get_timestamp() {
    const DateTimeMs now = daxo_hal_rtc_get_datetime();
    return datetime_datetime_to_timestamp(&now.dt);
}

time_t daxo_hal_rtc_get_timestamp_ms() {
    const DateTimeMs now = daxo_hal_rtc_get_datetime();
    return datetime_datetime_to_timestamp_ms(&now);
}
