#include "applications/services/supervisor/warnings.h"

#include <iterator>

#include "lib/builtin_assets/builtin_assets.h"

namespace {

constexpr char kErrorFront[] = "/ext/apps_assets/shared/images/error_front_8x8.image";
constexpr char kErrorBack[] = "/ext/apps_assets/shared/images/error_back_11x11.image";
constexpr char kNoBattery[] = "/ext/apps_assets/shared/images/missing_battery_front_8x8.image";
constexpr char kLowBattery[] = "/ext/apps_assets/shared/images/low_battery_front_8x8.image";
constexpr char kSpinnerFront[] = "/ext/apps_assets/shared/animations/spinner_front_8x8.anim";
constexpr char kSpinnerBack[] = "/ext/apps_assets/shared/animations/spinner_back_16x16.anim";

constexpr char kHowToRestart[] = "To restart device, hold\nBACK + START buttons";

constexpr SupervisorWarning storage_error(const void* front_icon, const void* back_icon,
                                          SupervisorRepair repair) {
    return {{{"Storage error\nOK = reset device", nullptr, front_icon},
             {"Storage error,\npress OK to reset device", nullptr, back_icon}},
            repair};
}

/// By `SupervisorWarningType`. Without "/ext" there are no icon files, hence the built-in ones.
constexpr SupervisorWarning kWarnings[] = {
    {{{"Battery issue,\ncontact support", nullptr, kNoBattery},
      {"Battery issue", "Please contact support", kErrorBack}}},

    {.ui_presets = {{"Connect charger", "Power off in 00:30", kLowBattery},
                    {"Connect charger", "Power off in 00:30", kErrorBack}},
     .do_lock_input = false},

    {{{"Restarting device", nullptr, kSpinnerFront, true},
      {"Restarting device", nullptr, kSpinnerBack, true}}},

    storage_error(&I_error_front_8x8, &I_error_back_11x11, SupervisorRepair::MakeFilesystem),
    storage_error(kErrorFront, kErrorBack, SupervisorRepair::FormatBackup),
    storage_error(&I_error_front_8x8, &I_error_back_11x11, SupervisorRepair::FormatExternal),

    {{{"JS fatal error,\nrestart device", nullptr, kErrorFront},
      {"JavaScript error", kHowToRestart, kErrorBack}}},

    {{{"App crashed,\nRestart device", nullptr, kErrorFront},
      {"App crashed", "Out of memory: heap overflow.\nRestart device.", kErrorBack}}},

    {{{"System error,\nrestart device", nullptr, kErrorFront},
      {"System error", kHowToRestart, kErrorBack}}},
};
static_assert(std::size(kWarnings) == SupervisorWarningTypeMax);

}  // namespace

const SupervisorWarning& supervisor_get_warning(SupervisorWarningType type) {
    daxo_check(type < SupervisorWarningTypeMax);
    return kWarnings[type];
}
