// The calls of other threads, carried to the power thread.

#include "applications/services/power/service.h"

DaxoPubSub* power_get_pubsub(Power* power) {
    daxo_check(power);
    return power->events.handle();
}

bool power_off(Power* power) {
    if (power_is_usb_connected(power)) return false;
    power->requests.post([=] { power->switch_off(); });
    return true;
}

void power_reboot(Power* power, PowerRebootMode mode) {
    daxo_check(power && mode <= PowerRebootDfu917);
    power->requests.call([=] { power->reboot(mode); });
}

void power_get_info(Power* power, PowerInfo* info) {
    daxo_check(power && info);
    power->requests.call([=] { *info = power->info(); });
}

bool power_is_usb_connected(Power* power) {
    daxo_check(power);
    return power->requests.call([=] { return power->usb_connected(); });
}

bool power_is_battery_ready(Power* power) {
    daxo_check(power);
    return power->requests.call([=] { return power->battery_ready(); });
}

void power_charge_enable(Power* power, bool enable) {
    daxo_check(power);
    power->requests.call([=] { power->enable_charging(enable); });
}

void power_set_charge_limit(Power* power, uint32_t limit) {
    daxo_check(power && limit <= kPowerNoChargeLimit);
    power->requests.call([=] { power->set_charge_limit(limit); });
}

void power_set_charge_current(Power* power, uint32_t current_ma) {
    daxo_check(power && current_ma <= kPowerMaxChargeCurrentMa);
    power->requests.call([=] { power->set_charge_current(current_ma); });
}

void power_get_pd_info(Power* power, PowerPdInfo* info) {
    daxo_check(power && info);
    power->requests.call([=] { *info = power->pd_info(); });
}

void power_set_pd_mode(Power* power, uint32_t voltage_mv) {
    daxo_check(power);
    power->requests.call([=] {
        if (power->battery_ready()) power->request_pd_voltage(voltage_mv);
    });
}

void power_load_bat_cal(Power* power, const char* path) {
    daxo_check(power && path);
    DaxoString* copy = daxo_string_alloc_set_str(path);
    power->requests.post([=] { power->load_calibration(daxo::String{copy}.c_str()); });
}

void power_on_usb_pd_update(Power* power, uint32_t voltage, uint32_t current) {
    daxo_check(power);
    power->pd_contracts.post({voltage, current});
}
