/*
 * Implements a console command that shows an image file on either display, sets the brightness or
 * loads a gamma table into the back display. The first word picks an action from a table, and the
 * action reads the remaining arguments. An action returns false only to have the usage printed; an
 * error that it reports itself counts as handled and returns true.
 */
#include <algorithm>
#include <cmath>

#include "applications/services/back_display/back_display.h"
#include "applications/services/brightness_control/brightness_control.h"
#include "applications/services/gui/gui.h"
#include "applications/services/gui/modules/image.h"
#include "applications/services/storage/storage.h"
#include "lib/cli/command.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr uint32_t kInterruptPollMs = 50;
constexpr int kMaxPulseWidth = 63;

struct DisplayName {
    const char* name;
    GuiDisplayId id;
};

constexpr DisplayName kDisplays[] = {{"front", GuiDisplayIdFront}, {"back", GuiDisplayIdBack}};

// Each action is false when its arguments call for the usage.

bool show(PipeSide* pipe, DaxoString* args) {
    const DisplayName* display = cli_take_subcommand(args, kDisplays);
    const daxo::String path;
    if (!display || !args_read_probably_quoted_string_and_trim(args, path)) return false;

    if (!storage_file_exists(daxo::Record<Storage>{RECORD_STORAGE}, path.c_str())) {
        printf("Error! File not found '%s'", path.c_str());
        return true;
    }

    const daxo::Record<Gui> gui{RECORD_GUI};
    Image* image;
    bool is_shown;
    {
        // Held only while the image is set up. During the wait below the lock is free, so that the
        // GUI can go on working.
        const GuiLock lock{gui};
        image = image_alloc(gui_get_root(gui, GuiLayerIdSystem, display->id));
        is_shown = image_set_source_no_cache(image, path.c_str());
    }
    // The image stays until the console's pipe breaks or Ctrl+C arrives as ETX, which is looked
    // for every 50 ms.
    if (is_shown) {
        while (!cli_is_pipe_broken_or_is_etx_next_char(pipe)) daxo_delay_ms(kInterruptPollMs);
    } else {
        printf("Error! Unable to set '%s' as image source", path.c_str());
    }
    // Reached after a failed load as well, because the image was allocated in both cases.
    const GuiLock lock{gui};
    image_free(image);
    return true;
}

bool brightness(PipeSide*, DaxoString* args) {
    const std::string_view text = daxo_string_get_cstr(args);
    const daxo::Record<BrightnessControl> control{RECORD_BRIGHTNESS_CONTROL};
    // Compares the whole first word, so "automatic" is not taken for "auto".
    if (text.substr(0, args_get_first_word_length(args)) == "auto") {
        brightness_control_set_auto_brightness(control);
    } else if (int percent; args_read_int_and_trim(args, &percent)) {
        // Clamped before the value narrows to 8 bits: 300 becomes 100 instead of 44, and -5
        // becomes 0.
        brightness_control_set_manual_brightness(control,
                                                 std::clamp<int>(percent, 0, kMaxBrightness));
    } else {
        printf("Error! Unable to parse '%s' as brightness value ", daxo_string_get_cstr(args));
    }
    return true;
}

// Fills the table with `max` times the level to the power of `exponent`, rounded up. With 63 and
// 2.0, the half level gives 63 * 0.25 = 15.75, stored as 16, and the last entry is `max` itself.
void set_back_gamma(int max, float exponent) {
    BackDisplayGammaTable table;
    constexpr size_t kLevels = sizeof table.data;
    printf("New gamma table: ");
    for (size_t i = 0; i < kLevels; ++i) {
        // Counted from 1, so that the last level is exactly 1.
        const float level = static_cast<float>(i + 1) / kLevels;
        table.data[i] = static_cast<uint8_t>(ceilf(max * powf(level, exponent)));
        printf("0x%02hhX, ", table.data[i]);
    }
    printf("\r\n");
    back_display_set_gamma_table(daxo::Record<BackDisplaySrv>{RECORD_BACK_DISPLAY}, &table);
}

bool set_gamma(PipeSide*, DaxoString* args) {
    const DisplayName* display = cli_take_subcommand(args, kDisplays);
    if (!display) return false;

    int max, hundredths;
    // The order of the tests is the order of the words: the second number is read only once the
    // first is present and in range.
    if (display->id == GuiDisplayIdFront) {
        printf("Front display gamma setting is not implemented");
    } else if (!args_read_int_and_trim(args, &max)) {
        printf("Error: missing maximum value");
    } else if (max < 0 || max > kMaxPulseWidth) {
        printf("Error: maximum value is out of range");
    } else if (!args_read_int_and_trim(args, &hundredths)) {
        printf("Error: missing gamma value");
    } else if (hundredths < 1) {
        printf("Error: gamma value is out of range");
    } else {
        // The exponent is typed in hundredths because the parser reads whole numbers: 220 means
        // 2.2.
        set_back_gamma(max, static_cast<float>(hundredths) / 100);
    }
    return true;
}

struct Action {
    const char* name;
    bool (*run)(PipeSide* pipe, DaxoString* args);
};

constexpr Action kActions[] = {{"show", show}, {"brightness", brightness}, {"gamma", set_gamma}};

}  // namespace

void cli_command_display(PipeSide* pipe, DaxoString* args, void*) {
    const Action* action = cli_take_subcommand(args, kActions);
    if (action && action->run(pipe, args)) return;
    printf("Incorect arguments\r\nUsage: display <action> <action_args>\r\n"
           "Actions:\r\n"
           "\tshow <front|back> <path_file> - show image from path_file\r\n"
           "\tbrightness <0-100|auto> - set display brightness value or 'auto'\r\n");
}
