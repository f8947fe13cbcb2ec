#include "applications/services/cli_u5/board_commands.h"
#include "targets/k21/daxo_hal/daxo_hal_resources.h"

namespace {

struct PinRow {
    const char* name;
    const GpioPin* pin;
};

constexpr PinRow kPins[] = {
    {"en_back_disp", &gpio_back_display_vcc_en},
    {"en_front_disp", &gpio_front_display_power_en},
    {"en_audio", &gpio_audio_en},
};

void print_usage() {
    printf("Usage:\r\ngpio <pin_name> <0|1>\t - Set gpio value\r\nPins: ");
    for (const PinRow& row : kPins) printf("%s%s", &row == kPins ? "" : ", ", row.name);
}

}  // namespace

void cli_command_gpio(PipeSide*, DaxoString* args, void*) {
    const PinRow* row = cli_take_subcommand(args, kPins);
    int level = 0;
    if (!row || !args_read_int_and_trim(args, &level) || level < 0 || level > 1) {
        return print_usage();
    }
    daxo_hal_gpio_write(row->pin, level);
    printf("Pin %s => %d", row->name, level);
}
