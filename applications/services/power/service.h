/*
 * Declares the power service: its state, the loop that its timer, interrupt and mailbox feed, and
 * the public members through which other threads reach it. The state has no lock and relies on
 * being used from the power thread alone.
 */
#pragma once

#include "applications/services/power/battery.h"
#include "applications/services/power/calibration.h"
#include "applications/services/power/charger.h"
#include "applications/services/power/settings.h"
#include "applications/services/power/usb_pd/usb_pd.h"
#include "lib/daxo/daxo.h"

/// All methods run on the power thread; other threads get there through the public members.
struct Power {
    // What the source and this device have agreed on, in millivolts and milliamperes.
    struct PdContract {
        uint32_t voltage_mv;
        uint32_t current_ma;
    };

    void start();
    void run() { loop_.run(); }

    // A reference to the live state, which the next tick overwrites; copy it to keep a consistent
    // snapshot.
    const PowerInfo& info() const { return info_; }
    const PowerPdInfo& pd_info() const { return pd_info_; }
    bool usb_connected() const { return usb_connected_; }
    bool battery_ready() const { return battery_ready_; }

    void switch_off();
    void reboot(PowerRebootMode mode);

    void enable_charging(bool enable);
    void set_charge_limit(uint32_t percent);
    void set_charge_current(uint32_t current_ma) { charger_.set_charge_limit(current_ma); }
    void load_calibration(const char* path);

    void request_pd_voltage(uint32_t voltage_mv);

private:
    // Tells the two kinds of stop apart, so that lifting the charge limit does not restart
    // charging that the owner has stopped.
    enum class Charging { Allowed, StoppedByOwner, StoppedByLimit };

    void on_charger_interrupt();
    void on_tick();
    void on_pd_contract(const PdContract& contract);

    void update(const power::ChargerReading& reading);
    void update_info(const power::ChargerReading& reading);
    void follow_usb(bool present);
    void follow_battery(bool present);
    void step_battery_state();

    void apply_charge_limit();
    void set_charging(Charging charging);

    void start_pd();

    void enter_shipping_mode();
    /// Raises this thread above all others for the rest of the shutdown; returns what it had.
    DaxoThreadPriority announce_shutdown();
    void publish(PowerEventType type) { events.publish({type}); }

    // Must stay the first of these members: the ones below take it in their initializers, and
    // members are built in the order of declaration.
    daxo::EventLoop loop_;
    daxo::Wakeup charger_interrupt_{loop_, daxo::bind<&Power::on_charger_interrupt>(this)};
    daxo::LoopTimer tick_{loop_, daxo::bind<&Power::on_tick>(this), DaxoEventLoopTimerTypePeriodic};

    power::Charger charger_;
    Charging charging_ = Charging::Allowed;
    bool usb_connected_ = false;
    bool battery_ready_ = false;
    PowerInfo info_{};

    // The crude calibration serves until `load_calibration` succeeds, so an estimate can be made
    // from the first tick. Whatever is held here is released through `power_free_bat_calibration`.
    daxo::Owned<const PowerBatCalibration, power_free_bat_calibration> calibration_{
        power_get_crude_calibration()};
    power::ChargeFilter charge_filter_;
    PowerBatteryState battery_state_ = PowerBatteryStateNormal;

    PowerSettings settings_;
    // True once the limit was loaded or set by a caller; until then `settings_` holds the default
    // of no limit.
    bool settings_known_ = false;

    bool pd_started_ = false;
    // `this` is handed over while the members below are not yet built, so they must not be used
    // during this call.
    PowerUsbPd* pd_ = power_usb_pd_alloc(loop_, this);
    PowerPdInfo pd_info_{};

    // Set at boot when shipping mode was asked for; the switch-off then follows as soon as USB is
    // absent.
    bool shipping_mode_wait_ = false;

    /// Storage stops at the Shutdown event, which the device outlives in `PowerRebootDfu917`.
    bool storage_stopped_ = false;

public:
    daxo::Channel<PowerEvent> events;
    daxo::Requests requests{loop_, 4};
    daxo::Mailbox<PdContract> pd_contracts{loop_, daxo::bind<&Power::on_pd_contract>(this),
                                           daxo::kKeepNewest};
};
