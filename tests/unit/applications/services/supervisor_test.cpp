/*
 * Boots the simulated device with a flat battery, a lost volume or a broken link and checks what
 * the supervisor shows, whether keys still get past it and what a restart leaves. Texts are read
 * from the System layer, once by shown() or repeatedly by comes_to_show(). Conditions that must
 * hold from the start, such as the battery voltage or a wrecked volume, are set before the
 * services start. What is checked after a restart is registered before the step that causes it.
 */
#include <gmock/gmock.h>

#include "applications/services/intercom/intercom.h"
#include "applications/services/matter/matter.h"
#include "applications/services/power/power.h"
#include "applications/system/updater_cli/update_cli.h"
#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"
#include "tests/unit/applications/services/gui/samples.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/screen.h"
#include "tests/unit/harness/volumes.h"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr unsigned kFlatMv = 2900;

/// The texts of the System layer, where the front has none but the supervisor's.
std::string shown(GuiDisplayId display = GuiDisplayIdFront) {
    return test::texts_in(test::Screen{}.root(display, GuiLayerIdSystem));
}

// Waits for the whole text to match, so a second message beside the expected one counts as a miss.
// An empty text waits for the warning to go.
[[nodiscard]] bool comes_to_show(std::string_view text) {
    return test::wait_until([&] { return shown() == text; });
}

void start() {
    test::start_system();
    ASSERT_TRUE(test::wait_for_console("[Supervisor]"));
}

// Listens on the Top layer while the key is pressed; the flag stays false when the supervisor
// keeps the key to itself.
bool reaches_the_apps(InputKey key) {
    bool reached = false;
    const GuiInputCallback note = [](const InputEvent*, void* flag) {
        return *static_cast<bool*>(flag) = true;
    };
    test::Screen screen;
    gui_layer_add_input_callback(gui_get_layer(screen, GuiLayerIdTop), note, &reached);
    screen.press(key);
    // The callback points at a local variable, so it has to go before the function returns.
    gui_layer_remove_input_callback(gui_get_layer(screen, GuiLayerIdTop), note);
    return reached;
}

sim::Charger& charger() {
    return test::device().board.charger;
}

void break_link(IntercomStatus status) {
    intercom_set_status(daxo::Record<Intercom>{RECORD_INTERCOM}, status);
}

TEST(Supervisor, AMissingBatteryHoldsTheCountdownAndTheChargerEndsIt) {
    charger().set_battery_mv(kFlatMv);
    charger().usb.set(false);
    start();
    ASSERT_TRUE(comes_to_show("Connect charger|Power off in 00:27"));
    EXPECT_THAT(shown(GuiDisplayIdBack), HasSubstr("Connect charger|Power off in 00:27"));
    // The countdown only warns and lets keys through, unlike the battery message further down.
    EXPECT_TRUE(reaches_the_apps(InputKeyOk));
    test::Screen{}.save("supervisor-flat");

    // Publishes on the power service's own channel, so the supervisor hears of a battery that is
    // in fact still there.
    const auto publish = [](PowerEventType type) {
        const PowerEvent event{type};
        daxo_pubsub_publish(power_get_pubsub(daxo::Record<Power>{RECORD_POWER}), &event);
    };
    publish(PowerEventBatteryNotPresent);
    EXPECT_TRUE(comes_to_show("Battery issue,\ncontact support"));
    daxo_delay_ms(30'000);  // Past the end of the countdown, which it holds.
    EXPECT_EQ(shown(), "Battery issue,\ncontact support");
    EXPECT_FALSE(reaches_the_apps(InputKeyOk));
    test::Screen{}.save("supervisor-no-battery");
    publish(PowerEventBatteryPresent);
    // It resumes where it was held: 27 seconds before, 26 now, although 30 have passed in between.
    EXPECT_TRUE(comes_to_show("Connect charger|Power off in 00:26"));

    charger().usb.set(true);
    EXPECT_TRUE(comes_to_show(""));
    // Longer than the 26 seconds that were left, so a countdown merely hidden would have run out
    // by now.
    daxo_delay_ms(30'000);
    EXPECT_THAT(test::console(), Not(HasSubstr("timeout reached")));
}

TEST(Supervisor, HearsOfAFlatBatteryBeforeTheScreenIsThere) {
    charger().set_battery_mv(kFlatMv);
    charger().usb.set(false);
    test::start_storage();
    test::start_service("supervisor");
    // The supervisor waits for the services below, and the warning for it.
    daxo_delay_ms(10'000);

    test::Screen{};
    for (const char* id : {"intercom", "matter", "light_sensor", "low_power", "js_runner"})
        test::start_service(id);
    // Ten seconds passed without a screen, yet nearly the full time is left: the countdown begins
    // when it can be shown.
    EXPECT_TRUE(comes_to_show("Connect charger|Power off in 00:29"));
}

TEST(Supervisor, OkFormatsTheOneVolumeThatIsLost) {
    test::put_on_image("/bkp/kept.txt", "kept");
    test::wreck_volume("/ext");
    start();
    ASSERT_TRUE(comes_to_show("Storage error\nOK = reset device"));
    EXPECT_TRUE(test::wait_for_console("External partition not found"));
    EXPECT_FALSE(reaches_the_apps(InputKeyBack));
    test::Screen{}.save("supervisor-storage");

    // Set only to see it cleared, which shows that the repair resets the flags as well as the
    // volume.
    daxo_hal_nvm_set_flag(DaxoHalNvmFlagDetailedFilename);
    test::after_reset([] {
        EXPECT_THAT(test::console(), HasSubstr("Partition /ext formatted successfully"));
        EXPECT_FALSE(daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDetailedFilename));
        EXPECT_EQ(storage_sd_status(test::start_storage(), "/ext"), FSE_OK);
        // Only the lost volume was formatted; the other keeps its file.
        EXPECT_EQ(test::read_file("/bkp/kept.txt"), "kept");
    });
    test::Screen{}.press(InputKeyStart);
    EXPECT_TRUE(comes_to_show("Resetting device...\nPlease wait"));
    test::Screen{}.save("supervisor-repair");
    // The restart comes during this wait, so the line below is reached only without one.
    daxo_delay_ms(60'000);
    FAIL() << "no reboot";
}

TEST(Supervisor, AnnouncesTheRebootAfterAMatterReset) {
    start();
    matter_factory_reset(daxo::Record<Matter>{RECORD_MATTER}, MatterRebootAutomatically);
    EXPECT_TRUE(comes_to_show("Restarting device"));
    daxo_delay_ms(500);
    test::Screen{}.save("supervisor-rebooting");
}

TEST(Supervisor, WithTheDebugFlagALateLinkErrorOnlyWarns) {
    start();
    daxo_hal_nvm_set_flag(DaxoHalNvmFlagDebug);
    // Makes the error a late one; the flashing test below uses the same wait to tell early from
    // late.
    daxo_delay_ms(31'000);
    break_link(IntercomStatusErrorFraming);
    EXPECT_TRUE(comes_to_show("System error,\nrestart device"));
    EXPECT_FALSE(reaches_the_apps(InputKeyOk));
    test::Screen{}.save("supervisor-link");
}

// The co-processor in its boot loader answers no link frames, and the flashing ends in a restart
// of its own: a reboot before would leave it half flashed, a warning would ask for a restart that
// comes anyway.
TEST(Supervisor, LeavesALinkLostEarlyOrLateWhileTheCoprocessorIsFlashedToTheFlashing) {
    start();
    sl_updater_flashing_begin();
    break_link(IntercomStatusErrorTimeout);
    EXPECT_TRUE(test::wait_for_console("Link lost while the co-processor is flashed: 0x4"));
    daxo_delay_ms(31'000);
    break_link(IntercomStatusErrorFraming);
    // The statuses print as 0x4 and 0x3, so this wait can't be satisfied by the earlier message.
    EXPECT_TRUE(test::wait_for_console("Link lost while the co-processor is flashed: 0x3"));
    // Leaves time for a warning to appear before its absence is checked.
    daxo_delay_ms(5'000);
    EXPECT_EQ(shown(), "");
    sl_updater_flashing_end();
}

}  // namespace
