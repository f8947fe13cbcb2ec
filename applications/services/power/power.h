/// The battery, the charger and USB power, and the only way to switch off or restart.
///
/// Calls wait for the power thread unless they say otherwise, so a subscriber of the channel must
/// not make them. A null argument stops the system.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/daxo/core/pubsub.h"
#include "lib/drivers/bq25798/bq25798.h"

inline constexpr char RECORD_POWER[] = "power";

inline constexpr uint32_t kPowerMaxChargeCurrentMa = 1500;
inline constexpr size_t kPowerPdMaxCapabilities = 7;

struct Power;

enum PowerEventType : uint8_t {
    // On a change of `PowerBatteryState`: the old state's Stop, then the new one's Start.
    PowerEventBatteryNormalStart,
    PowerEventBatteryNormalStop,
    PowerEventBatteryLowStart,
    PowerEventBatteryLowStop,
    PowerEventBatteryCriticalStart,
    PowerEventBatteryCriticalStop,

    PowerEventBatteryNotPresent,
    PowerEventBatteryPresent,
    PowerEventChargingStateUpdate,       ///< `PowerInfo::is_charging` has changed.
    PowerEventChargeAmountUpdate,        ///< `PowerInfo::charge` has changed.
    PowerEventUsbConnectionStateUpdate,  ///< `power_is_usb_connected` has changed.

    /// The device goes down when the last subscriber has returned, so finish the work in the
    /// callback. It can come again after `PowerRebootDfu917`.
    PowerEventShutdown,
};

struct PowerEvent {
    PowerEventType type;
};

enum PowerBatteryState : uint8_t {
    PowerBatteryStateNormal,
    PowerBatteryStateLow,
    PowerBatteryStateCritical,
};

/// All but `PowerRebootNormal917` publish `PowerEventShutdown` first.
enum PowerRebootMode : uint8_t {
    PowerRebootHardware,   ///< The charger cuts the whole board's power and restores it.
    PowerRebootNormal,     ///< Both chips.
    PowerRebootNormalU5,   ///< The main chip.
    PowerRebootNormal917,  ///< The co-processor.
    PowerRebootDfuU5,      ///< The main chip, into its boot loader.
    PowerRebootDfu917,     ///< The co-processor, into its boot loader.
};

/// Refreshed once a second; all zeros before the first reading.
struct PowerInfo {
    bool is_charging;
    bool is_full_charged;
    bool charge_enabled;
    uint8_t charge;                ///< Percent.
    int32_t current_battery;       ///< mA, positive while charging.
    uint32_t current_usb;          ///< mA.
    float voltage_battery;         ///< mV, filtered.
    float voltage_usb;             ///< mV.
    float temperature_charger;     ///< Degrees Celsius.
    float temperature_battery;     ///< Percent: see `power_get_temperature_battery_celsius`.
    uint32_t charge_ilim_usb;      ///< mA.
    uint32_t charge_ilim_battery;  ///< mA.
    uint32_t charge_level_limit;   ///< Percent.
    struct {
        Bq25798ChargerStatus charger_status;
        Bq25798ChargerFault charger_fault;
    } debug;
};

/// One offer of a USB Power Delivery source.
struct PowerPdCapability {
    uint32_t voltage_min;  ///< mV.
    uint32_t voltage_max;  ///< mV.
    uint32_t current_max;  ///< mA.
    uint8_t pdo_id;        ///< Its position in the source's message, from 1.
    bool is_fixed;         ///< Or else programmable.
};

struct PowerPdInfo {
    uint8_t cap_number;             ///< The entries of `cap` in use.
    uint8_t cc_line;                ///< 1 or 2; 0 for none.
    uint8_t cap_id;                 ///< The `pdo_id` of the contract; 0 for none.
    uint32_t voltage_set;           ///< mV.
    uint32_t current_max;           ///< mA.
    uint32_t passive_mode_current;  ///< mA that the source's pull-up allows without a contract.
    PowerPdCapability cap[kPowerPdMaxCapabilities];
};

/// Carries `PowerEvent`, on the power thread. Does not wait.
DaxoPubSub* power_get_pubsub(Power* power);

/// False, and nothing happens, while USB supplies the device. Otherwise the device goes off shortly
/// after this returns.
bool power_off(Power* power);

/// Returns only for the two modes that restart the co-processor alone.
void power_reboot(Power* power, PowerRebootMode mode);

void power_get_info(Power* power, PowerInfo* info);
bool power_is_usb_connected(Power* power);
bool power_is_battery_ready(Power* power);

void power_charge_enable(Power* power, bool enable);

/// Charging stops at `limit` percent and resumes 10 points lower. 100, or less than 11, is no
/// limit; more than 100 stops the system. A limit from 30 on is kept across restarts.
void power_set_charge_limit(Power* power, uint32_t limit);

/// Until the next restart. More than `kPowerMaxChargeCurrentMa` stops the system.
void power_set_charge_current(Power* power, uint32_t current_ma);

void power_get_pd_info(Power* power, PowerPdInfo* info);

/// Asks the source for a voltage. Does nothing without a battery, or before charging has begun.
void power_set_pd_mode(Power* power, uint32_t voltage_mv);

/// Replaces the battery's calibration, if the file is valid. Does not wait.
void power_load_bat_cal(Power* power, const char* path);

// These two are plain computations, for any thread.

float power_get_temperature_battery_celsius(float temperature_battery);
const char* power_battery_state_to_string(PowerBatteryState state);
