/*
 * Runs the power thread: a one-second tick and the charger's interrupt bring in the charger's
 * state, which is kept in `info_` and announced as events. Each tick's reading goes through
 * `update`, which compares it with the last one, publishes the differences, applies the charge
 * limit and starts USB PD once the battery allows it. Contracts arrive in `on_pd_contract`, which
 * sets the input current limit. `start` has to finish before the record is created and the loop
 * runs.
 */
#include "applications/services/power/service.h"

#include <algorithm>
#include <span>

#include "applications/services/storage/storage.h"
#include "targets/k21/daxo_hal/daxo_hal.h"

namespace {

constexpr char kTag[] = "Power";
constexpr char kFactoryCalibration[] = "/bkp/recovery/resources/power/factory.bat_cal";
constexpr daxo::Milliseconds kTickInterval = 1s;
constexpr uint32_t kHardwareResetMs = 100;

/// For the end of the last log line to leave the serial port's FIFO.
constexpr uint32_t kLogDrainMs = 1;

/// Charging resumes this many points below the limit. A limit that leaves no such room is none.
constexpr int32_t kChargeLimitHysteresis = 10;

constexpr uint32_t kUsbDefaultMv = 5000;
constexpr uint32_t kUsbPreferredMv = 9000;

// A change of state publishes `stop` of the old row, then `start` of the new one. Rows are picked
// by the enum's value, so their order must match it.
struct BatteryEvents {
    PowerEventType start;
    PowerEventType stop;
};

/// By `PowerBatteryState`.
constexpr BatteryEvents kBatteryEvents[] = {
    {PowerEventBatteryNormalStart, PowerEventBatteryNormalStop},
    {PowerEventBatteryLowStart, PowerEventBatteryLowStop},
    {PowerEventBatteryCriticalStart, PowerEventBatteryCriticalStop},
};

struct ChargePhase {
    bool is_charging;
    /// The battery can carry the board while the source resets its supply for a new contract.
    bool allows_pd;
};

// Termination is not charging, yet it allows PD because the battery is full. A status without a
// case gives false for both, so PD waits for a later reading.
ChargePhase phase_of(Bq25798ChargerStatusChargeStat status) {
    switch (status) {
    case Bq25798ChargerStatusChargeStatTrickle:
    case Bq25798ChargerStatusChargeStatPre: return {true, false};
    case Bq25798ChargerStatusChargeStatFast:
    case Bq25798ChargerStatusChargeStatTaper:
    case Bq25798ChargerStatusChargeStatTopOff: return {true, true};
    case Bq25798ChargerStatusChargeStatTermination: return {false, true};
    default: return {false, false};
    }
}

/// Volts from millivolts, amperes from milliamperes.
double whole(uint32_t thousandths) {
    // The floating-point divisor keeps the fraction: 1500 gives 1.5, where an integer division
    // would give 1.
    return thousandths / 1000.0;
}

void log_capabilities(const PowerUsbPdCapability& source) {
    DAXO_LOG_I(kTag, "PD Capabilities: %u (default %.3fA)", source.cap_number,
               whole(source.passive_mode_current));
    for (const PowerPdCapability& cap : std::span(source.cap, source.cap_number)) {
        if (cap.is_fixed) {
            DAXO_LOG_I(kTag, "[%u] fixed %.3fV %.3fA", cap.pdo_id, whole(cap.voltage_max),
                       whole(cap.current_max));
        } else {
            DAXO_LOG_I(kTag, "[%u] PPS %.3f-%.3fV %.3fA", cap.pdo_id, whole(cap.voltage_min),
                       whole(cap.voltage_max), whole(cap.current_max));
        }
    }
}

}  // namespace

void Power::start() {
    tick_.start(kTickInterval);
    // This waits for storage, which waits for our record: it must not run before the loop does.
    power_load_bat_cal(this, kFactoryCalibration);

    DAXO_LOG_I(kTag, "Configuring interrupt source");
    daxo_hal_gpio_init(&gpio_bq25798_irq, GpioModeInterruptFall, GpioPullNo, GpioSpeedLow);
    // The callback runs in interrupt context, so it only raises the wakeup; `on_charger_interrupt`
    // talks to the charger later, on the power thread.
    daxo_hal_gpio_add_int_callback(&gpio_bq25798_irq, daxo::thunk<&daxo::Wakeup::raise>,
                                   &charger_interrupt_);

    // The first state is stored without an event. Later readings are compared with it, so only
    // changes after this point are published.
    const Bq25798ChargerStatus status = charger_.start();
    usb_connected_ = status.vbus_present;
    battery_ready_ = status.vbat_present_stat;
    DAXO_LOG_I(kTag, battery_ready_ ? "Battery is present" : "Battery is not present");

    shipping_mode_wait_ = daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagRebootIntoShippingMode);
    if (!shipping_mode_wait_) return;
    // The flag outlives a reset. It is cleared before the switch-off, or the next power-up would
    // go straight back into shipping mode.
    daxo_hal_nvm_reset_flag(DaxoHalNvmFlagRebootIntoShippingMode);
    if (usb_connected_) {
        DAXO_LOG_I(kTag, "Awaiting for USB to be disconnected to enter shipping mode...");
    } else {
        enter_shipping_mode();
    }
}

void Power::on_charger_interrupt() {
    // An empty result leaves the USB state as it is, and the next tick's reading brings it up to
    // date.
    if (const auto usb_present = charger_.acknowledge_interrupt()) follow_usb(*usb_present);
}

void Power::on_tick() {
    // Without a reading nothing is updated: `info_` keeps the values of the last good one until a
    // later tick.
    if (const auto reading = charger_.read()) update(*reading);

    // Loading waits for storage, so it is put off until the storage record exists, checked once
    // per tick. It happens once, and not at all if `set_charge_limit` has already supplied a
    // value.
    if (!settings_known_ && !storage_stopped_ && daxo_record_exists(RECORD_STORAGE)) {
        power_settings_load(&settings_);
        settings_known_ = true;
        // A battery that is already beyond the limit may not change its charge for a long time.
        apply_charge_limit();
    }
}

void Power::update(const power::ChargerReading& reading) {
    const Bq25798ChargerStatus& status = reading.status;
    // The wait flag stays set, so if the board is still running after this, the next reading
    // without USB tries again.
    if (shipping_mode_wait_ && !status.vbus_present) enter_shipping_mode();

    if (status.vbat_present_stat != battery_ready_) follow_battery(status.vbat_present_stat);
    if (status.vbus_present != usb_connected_) follow_usb(status.vbus_present);

    // `update_info` overwrites `info_`, so the old values must be taken first. The steps below it,
    // from the charge limit to the battery state, work on the new ones.
    const bool was_charging = info_.is_charging;
    const uint8_t old_charge = info_.charge;
    update_info(reading);
    if (info_.is_charging != was_charging) publish(PowerEventChargingStateUpdate);
    if (info_.charge != old_charge) {
        publish(PowerEventChargeAmountUpdate);
        apply_charge_limit();
    }

    // `pd_started_` is never cleared, so PD starts once per boot. A battery in trickle or
    // pre-charge holds it back until a reading shows fast charge or later.
    if (!pd_started_ && phase_of(status.chg_stat).allows_pd) start_pd();
    step_battery_state();
}

void Power::update_info(const power::ChargerReading& reading) {
    const Bq25798AdcValues& adc = reading.adc;
    const uint8_t estimate = power_get_battery_charge(calibration_, adc.bat_v, adc.bat_i);
    // The new value is complete before it is assigned, so the voltage filter still sees the
    // previous `voltage_battery` here.
    info_ = {
        .is_charging = phase_of(reading.status.chg_stat).is_charging,
        .is_full_charged = reading.status.chg_stat == Bq25798ChargerStatusChargeStatTermination,
        .charge_enabled = reading.charge_enabled,
        .charge = charge_filter_.update(estimate, adc.bat_i),
        .current_battery = adc.bat_i,
        .current_usb = adc.usb_i,
        .voltage_battery = power::filter_battery_voltage(info_.voltage_battery, adc.bat_v),
        .voltage_usb = static_cast<float>(adc.usb_v),
        .temperature_charger = adc.temp_charger,
        .temperature_battery = adc.temp_bat_pct,
        .charge_ilim_usb = charger_.input_limit_ma(),
        .charge_ilim_battery = charger_.charge_limit_ma(),
        .charge_level_limit = static_cast<uint32_t>(settings_.charge_limit),
        .debug = {reading.status, reading.fault},
    };
}

// The interrupt and the tick both come here, and the first to see a change publishes it.
void Power::follow_usb(bool present) {
    // This is done whenever USB is reported present, even if it was already known to be connected.
    if (present) charger_.restore_input_limit();
    // `std::exchange` stores the new state and returns the old one, so a second report of the same
    // state publishes nothing.
    if (std::exchange(usb_connected_, present) != present) {
        publish(PowerEventUsbConnectionStateUpdate);
    }
}

void Power::follow_battery(bool present) {
    battery_ready_ = present;
    publish(present ? PowerEventBatteryPresent : PowerEventBatteryNotPresent);
    DAXO_LOG_I(kTag, present ? "Battery is ready" : "Battery is not present");
}

void Power::step_battery_state() {
    const auto next = power::next_battery_state(battery_state_, info_.charge, info_.is_charging);
    // The state begins as Normal, so a battery that is normal at boot publishes no start event.
    // Going from Normal to Low publishes the Normal stop, then the Low start.
    if (next == battery_state_) return;
    DAXO_LOG_D(kTag, "Battery state transition: %s -> %s",
               power_battery_state_to_string(battery_state_), power_battery_state_to_string(next));
    publish(kBatteryEvents[battery_state_].stop);
    battery_state_ = next;
    publish(kBatteryEvents[battery_state_].start);
}

void Power::load_calibration(const char* path) {
    if (storage_stopped_) return;
    // When loading returns null, the calibration in use stays; otherwise `reset` frees it and
    // takes over the new one.
    if (const auto* loaded = power_load_bat_calibration(path)) calibration_.reset(loaded);
}

void Power::enable_charging(bool enable) {
    set_charging(enable ? Charging::Allowed : Charging::StoppedByOwner);
}

void Power::set_charge_limit(uint32_t percent) {
    settings_.charge_limit = percent;
    // Marks the settings as known so that a later tick does not replace this limit with the stored
    // one.
    settings_known_ = true;
    if (!storage_stopped_) power_settings_save(&settings_);
    apply_charge_limit();
}

void Power::apply_charge_limit() {
    const int32_t limit = settings_.charge_limit;
    // With a limit of 80, charging stops at 80 and resumes at 70; from 71 to 79 nothing changes,
    // which keeps it from switching back and forth. A limit of 100, or of 10 or less, counts as
    // none.
    if (limit == kPowerNoChargeLimit || limit <= kChargeLimitHysteresis) {
        // Removing the limit undoes only a stop that the limit caused; one by the owner stays.
        if (charging_ == Charging::StoppedByLimit) set_charging(Charging::Allowed);
    } else if (info_.charge >= limit) {
        DAXO_LOG_D(kTag, "Charge limit exceeded");
        // Only an allowed state becomes `StoppedByLimit`, so the record of an owner's stop is not
        // lost here.
        set_charging(charging_ == Charging::Allowed ? Charging::StoppedByLimit : charging_);
    } else if (info_.charge <= limit - kChargeLimitHysteresis) {
        DAXO_LOG_D(kTag, "Discharge limit exceeded");
        set_charging(Charging::Allowed);
    }
}

void Power::set_charging(Charging charging) {
    charging_ = charging;
    // `info_` is changed at once, so readers need not wait for the next tick to see the new
    // setting.
    info_.charge_enabled = charging == Charging::Allowed;
    charger_.enable_charging(info_.charge_enabled);
}

void Power::start_pd() {
    DAXO_LOG_I(kTag, "Initializing USB PD");
    pd_started_ = true;
    power_usb_pd_start(pd_);
}

void Power::request_pd_voltage(uint32_t voltage_mv) {
    // Before PD has started a request is dropped, not kept for later.
    if (pd_started_) power_usb_pd_request_power(pd_, voltage_mv, 0);
}

void Power::on_pd_contract(const PdContract& contract) {
    DAXO_LOG_I(kTag, "USB PD Mode: %.3fV %.3fA", whole(contract.voltage_mv),
               whole(contract.current_ma));
    PowerUsbPdCapability source;
    power_usb_pd_get_capabilities(pd_, &source);
    log_capabilities(source);

    pd_info_.cap_number = source.cap_number;
    pd_info_.cc_line = source.cc_line;
    pd_info_.cap_id = source.cap_id_current;
    pd_info_.voltage_set = contract.voltage_mv;
    pd_info_.current_max = contract.current_ma;
    pd_info_.passive_mode_current = source.passive_mode_current;
    std::ranges::copy(source.cap, pd_info_.cap);

    // A source that settles on 5000 mV but has more than one offer is asked for 9000 mV. A
    // contract at 9000 mV then fails this test, so the request is not repeated.
    if (contract.voltage_mv == kUsbDefaultMv && source.cap_number > 1) {
        request_pd_voltage(kUsbPreferredMv);
    }
    // The limit is the current of this contract, so it has to be set again for each new one.
    charger_.set_input_limit(contract.current_ma);
}

DaxoThreadPriority Power::announce_shutdown() {
    // Once storage stops, a busy thread above this one, such as one that asked it again and again,
    // would hold this thread off for ever, and with it the reset or the switch-off. So from here on
    // nothing runs above it.
    const DaxoThreadPriority priority = daxo_thread_get_current_priority();
    daxo_thread_set_current_priority(DaxoThreadPriorityHighest);
    // Before our record exists there is no storage to stop.
    storage_stopped_ = daxo_record_exists(RECORD_POWER);
    publish(PowerEventShutdown);
    daxo_delay_ms(kLogDrainMs);
    return priority;
}

void Power::enter_shipping_mode() {
    DAXO_LOG_I(kTag, "Entering shipping mode...");
    switch_off();
}

void Power::switch_off() {
    // If the board still has power after the charger's command, the thread goes on at its old
    // priority, but storage stays marked as stopped.
    const DaxoThreadPriority priority = announce_shutdown();
    charger_.switch_power(Bq25798PowerOff);
    daxo_thread_set_current_priority(priority);
}

void Power::reboot(PowerRebootMode mode) {
    // Read before the shutdown raises it, so the last line restores the right value on both paths.
    // `PowerRebootNormal917` skips the shutdown because the rest of the system keeps running.
    const DaxoThreadPriority priority = daxo_thread_get_current_priority();
    if (mode != PowerRebootNormal917) announce_shutdown();
    switch (mode) {
    case PowerRebootHardware:
        charger_.switch_power(Bq25798PowerReset);
        // The charger needs time to cut the power. Reaching the crash means that the reset did not
        // come.
        daxo_delay_ms(kHardwareResetMs);
        daxo_crash("Should never happen");
    // The 917 goes first, since nothing after the core's own reset would run.
    case PowerRebootNormal: daxo_hal_power_reset_917(false); daxo_hal_cortex_system_reset();
    case PowerRebootNormalU5: daxo_hal_cortex_system_reset();
    case PowerRebootDfuU5: daxo_hal_deinit_early(); daxo_hal_cortex_jump(DaxoHalCortexJumpDFU);
    case PowerRebootNormal917:
    // These two modes come back: the processor runs on and only the 917 restarts, with true
    // selecting its DFU mode.
    case PowerRebootDfu917: daxo_hal_power_reset_917(mode == PowerRebootDfu917); break;
    }
    daxo_thread_set_current_priority(priority);
}

int32_t power_srv_app(void*) {
    auto* power = new Power;
    power->start();
    // Other threads reach the service through this record, so it appears only after `start` has
    // set the first USB and battery state.
    daxo_record_create(RECORD_POWER, power);
    DAXO_LOG_I(kTag, "Running event loop");
    power->run();
    return 0;
}
