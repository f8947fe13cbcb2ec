/*
 * Flips the sysctl switches on a booted system and checks where they take effect: in the shell's
 * command registry, in the NVM flag and in the values read back after a restart. One test instead
 * puts a settings file on the image before booting, to see what is made of bad values.
 */
#include "applications/services/sysctl/sysctl.h"

#include "applications/services/cli_u5/cli_u5.h"
#include "lib/cli/registry.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"
#include "targets/k21/daxo_hal/daxo_hal_power.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

namespace {

constexpr char kFile[] = "/ext/apps_data/sysctl/settings.json";

bool shell_has(const char* name) {
    const daxo::Record<CliRegistry> registry(RECORD_CLI);
    const daxo::String key(name);
    CliRegistryCommand command;
    return cli_registry_get_command(registry, key, &command);
}

TEST(Sysctl, TheDebugSwitchBringsTheBoardCommandsToTheShellAndTakesThemAway) {
    test::start_system();
    EXPECT_FALSE(shell_has("gpio"));
    sysctl_set_debug_enabled(true);
    EXPECT_TRUE(shell_has("gpio") && shell_has("otp"));
    sysctl_set_debug_enabled(false);
    EXPECT_FALSE(shell_has("gpio") || shell_has("otp"));
}

TEST(Sysctl, KeepsItsSwitchesAcrossARestart) {
    test::start_system();
    EXPECT_FALSE(sysctl_get_cli_wifi_enabled());
    sysctl_set_cli_wifi_enabled(true);
    sysctl_set_websrv_accesslog_level(3);
    sysctl_set_ui_debug_mode(2);
    sysctl_set_debug_enabled(true);
    EXPECT_TRUE(daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDebug));

    // With the flag gone, only the saved settings can bring it back after the restart.
    daxo_hal_nvm_reset_flag(DaxoHalNvmFlagDebug);  // as a loss of power would
    test::after_reset([] {
        test::start_system();
        EXPECT_TRUE(sysctl_get_cli_wifi_enabled());
        EXPECT_EQ(sysctl_get_websrv_accesslog_level(), 3);
        EXPECT_EQ(sysctl_get_ui_debug_mode(), 2);
        EXPECT_TRUE(daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDebug));
    });
    daxo_hal_power_reset();
}

TEST(Sysctl, FallsBackForValuesThatAreMissingOrOutOfRange) {
    // Values are judged one by one: 7 is out of range and falls back to 0, while the 1 beside it
    // is kept.
    test::put_on_image(kFile,
                       R"({"version":1,"values":{"websrv_accesslog_level":7,"ui_debug_mode":1}})");
    // The file says nothing about debugging, so the flag found at boot has to stay as it is.
    daxo_hal_nvm_set_flag(DaxoHalNvmFlagDebug);
    test::start_system();

    EXPECT_EQ(sysctl_get_websrv_accesslog_level(), 0);
    EXPECT_EQ(sysctl_get_ui_debug_mode(), 1);
    EXPECT_TRUE(daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDebug));
}

}  // namespace
