#include <array>
#include <bit>
#include <cinttypes>
#include <span>

#include "applications/services/power/power.h"
#include "lib/cli/command.h"
#include "lib/daxo/daxo.h"
#include "lib/toolbox/property.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"

namespace {

constexpr int kLowestChargeLimit = 50;
constexpr int kLowestDebugChargeLimit = 30;
constexpr int kHighestPdMillivolts = 20'000;

/// Prints "key.part: value" lines.
struct Listing {
    daxo::String key;
    daxo::String value;
    PropertyValueContext out{key, value, cli_print_property, '.', false, nullptr};
};

struct FaultRow {
    const char* name;
    uint8_t byte;
    uint8_t bit;
};

constexpr FaultRow kFaults[] = {
    {"IBAT_REG", 0, 7},   {"VBUS_OVP", 0, 6}, {"VBAT_OVP", 0, 5}, {"IBUS_OCP", 0, 4},
    {"IBAT_OCP", 0, 3},   {"CONV_OCP", 0, 2}, {"VAC2_OVP", 0, 1}, {"VAC1_OVP", 0, 0},
    {"VSYS_SHORT", 1, 7}, {"VSYS_OVP", 1, 6}, {"OTG_OVP", 1, 5},  {"OTG_UVP", 1, 4},
    {"THERM_SHUT", 1, 2},
};

void print_charger_registers(PropertyValueContext* out, const PowerInfo& info) {
    const auto status = std::bit_cast<std::array<uint8_t, 5>>(info.debug.charger_status);
    const auto fault = std::bit_cast<std::array<uint8_t, 2>>(info.debug.charger_fault);
    property_value_out(out, "%02X, %02X, %02X, %02X, %02X", 2, "charger", "status_raw", status[0],
                       status[1], status[2], status[3], status[4]);
    property_value_out(out, "%02X, %02X", 2, "charger", "fault_raw", fault[0], fault[1]);
    for (const FaultRow& row : kFaults) {
        property_value_out(out, "%d", 3, "charger", "fault", row.name,
                           fault[row.byte] >> row.bit & 1);
    }
}

void info(Power* power, DaxoString*) {
    PowerInfo info;
    power_get_info(power, &info);
    Listing listing;
    PropertyValueContext* out = &listing.out;
    property_value_out(out, "%s", 1, "state", info.is_charging ? "charging" : "discharging");
    property_value_out(out, "%u%%", 2, "BAT", "level", info.charge);
    property_value_out(out, "%.0f mV", 2, "BAT", "voltage", info.voltage_battery);
    property_value_out(out, "%" PRId32 " mA", 2, "BAT", "current", info.current_battery);
    property_value_out(out, "%.1fC", 2, "BAT", "NTC",
                       power_get_temperature_battery_celsius(info.temperature_battery));
    property_value_out(out, "%.0f mV", 2, "USB", "voltage", info.voltage_usb);
    property_value_out(out, "%" PRIu32 " mA", 2, "USB", "current", info.current_usb);
    property_value_out(out, "%" PRIu32 " mA", 2, "USB", "current_limit", info.charge_ilim_usb);
    property_value_out(out, "%u", 2, "charger", "enabled", info.charge_enabled);
    property_value_out(out, "%" PRIu32 "%%", 2, "charger", "level_limit", info.charge_level_limit);
    property_value_out(out, "%" PRIu32 " mA", 2, "charger", "current_limit",
                       info.charge_ilim_battery);
    property_value_out(out, "%.1fC", 2, "charger", "temperature", info.temperature_charger);
    print_charger_registers(out, info);
}

void pd_info(Power* power, DaxoString*) {
    PowerPdInfo info;
    power_get_pd_info(power, &info);
    Listing listing;
    PropertyValueContext* out = &listing.out;
    property_value_out(out, "%u", 2, "PD", "cc_line", info.cc_line);
    property_value_out(out, "%" PRIu32 " mA", 2, "PD", "passive_current_limit",
                       info.passive_mode_current);
    property_value_out(out, "%" PRIu32 " mV", 2, "PD", "voltage", info.voltage_set);
    property_value_out(out, "%" PRIu32 " mA", 2, "PD", "current", info.current_max);
    property_value_out(out, "%u", 2, "PD", "mode_id", info.cap_id);
    property_value_out(out, "%u", 2, "PD", "capabilities_number", info.cap_number);
    for (const PowerPdCapability& offer : std::span(info.cap, info.cap_number)) {
        char name[8];
        snprintf(name, sizeof(name), "cap_%u", offer.pdo_id);
        if (offer.is_fixed) {
            property_value_out(out, "FIX %" PRIu32 " mV %" PRIu32 " mA", 2, "PD", name,
                               offer.voltage_max, offer.current_max);
        } else {
            property_value_out(out, "PPS %" PRIu32 "-%" PRIu32 " mV %" PRIu32 " mA", 2, "PD", name,
                               offer.voltage_min, offer.voltage_max, offer.current_max);
        }
    }
}

// The shell itself may come over USB, so a broken pipe must not end this.
void off(Power* power, DaxoString*) {
    printf("Disconnect USB for shutdown\r\n");
    daxo_delay_ms(100);
    while (!power_off(power)) daxo_delay_ms(1000);
}

struct RebootRow {
    const char* name;
    PowerRebootMode mode;
};

void reboot_by_name(Power* power, DaxoString* args, std::span<const RebootRow> modes,
                    const char* command, const char* usage) {
    for (const RebootRow& row : modes) {
        if (daxo_string_equal_str(args, row.name)) return power_reboot(power, row.mode);
    }
    cli_print_usage(command, usage, daxo_string_get_cstr(args));
}

void reboot(Power* power, DaxoString* args) {
    static constexpr RebootRow kModes[] = {
        {"", PowerRebootNormal},     {"sw", PowerRebootNormal},     {"hw", PowerRebootHardware},
        {"u5", PowerRebootNormalU5}, {"917", PowerRebootNormal917},
    };
    reboot_by_name(power, args, kModes, "power reboot", "<sw|hw|u5|917>");
}

void boot(Power* power, DaxoString* args) {
    static constexpr RebootRow kModes[] = {{"u5", PowerRebootDfuU5}, {"917", PowerRebootDfu917}};
    reboot_by_name(power, args, kModes, "power boot", "<u5|917>");
}

/// Prints the usage when there is no such number.
std::optional<int> read_number(DaxoString* args, int lowest, int highest, const char* command,
                               const char* usage) {
    const daxo::String given(daxo_string_get_cstr(args));
    int value = 0;
    if (args_read_int_and_trim(args, &value) && value >= lowest && value <= highest) return value;
    cli_print_usage(command, usage, given.c_str());
    return {};
}

void charge(Power* power, DaxoString* args) {
    if (const auto on = read_number(args, 0, 1, "power ch", "<1|0>"))
        power_charge_enable(power, *on);
}

void charge_limit(Power* power, DaxoString* args) {
    const bool debug = daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDebug);
    const int lowest = debug ? kLowestDebugChargeLimit : kLowestChargeLimit;
    if (const auto limit = read_number(args, lowest, 100, "power ch_limit", "<percentage>")) {
        return power_set_charge_limit(power, *limit);
    }
    printf("\r\n    percentage: %d..100%s", lowest, debug ? "" : " (enable debug to extend range)");
}

void charge_current(Power* power, DaxoString* args) {
    const auto ma = read_number(args, 1, kPowerMaxChargeCurrentMa, "power ch_current", "<ma>");
    if (ma) power_set_charge_current(power, *ma);
}

void pd_set(Power* power, DaxoString* args) {
    const auto mv = read_number(args, 1, kHighestPdMillivolts, "power pd_set", "<mv>");
    if (mv) power_set_pd_mode(power, *mv);
}

struct Subcommand {
    const char* name;
    const char* help;  ///< Null for one that is not listed.
    void (*run)(Power* power, DaxoString* args);
};

constexpr Subcommand kSubcommands[] = {
    {"info", "power information", info},
    {"off", "shutdown power", off},
    {"reboot", "reboot", reboot},
    {"boot", "reboot to DFU bootloader", boot},
    {"ch", "charge on/off", charge},
    {"ch_current", "charge current limit", charge_current},
    {"ch_limit", "charge percentage limit", charge_limit},
    {"pd_info", "USB PD info", pd_info},
    {"pd_set", "Request USB PD profile", pd_set},
    {"pd_list", nullptr, [](Power*, DaxoString*) {}},
};

}  // namespace

void power_cli_command(PipeSide*, DaxoString* args, void*) {
    if (const Subcommand* subcommand = cli_take_subcommand(args, kSubcommands)) {
        return subcommand->run(daxo::Record<Power>(RECORD_POWER), args);
    }
    printf("Usage:\r\npower <cmd> <args>\r\nCmd list:\r\n");
    for (const Subcommand& row : kSubcommands) {
        if (row.help) printf("\t%s\t - %s\r\n", row.name, row.help);
    }
}
