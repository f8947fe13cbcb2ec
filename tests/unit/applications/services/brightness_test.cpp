// The light sensor, brightness control and the status lights.
#include <gmock/gmock.h>

#include <cmath>

#include "applications/services/brightness_control/brightness_control.h"
#include "applications/services/front_display/front_display.h"
#include "applications/services/light_sensor/light_sensor_data.h"
#include "applications/services/low_power/low_power.h"
#include "applications/services/status_lights/status_lights.h"
#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal_power.h"
#include "tests/unit/harness/terminal.h"
#include "tests/unit/harness/volumes.h"

void cli_command_display(PipeSide*, DaxoString*, void*);
void cli_command_light_sensor(PipeSide*, DaxoString*, void*);
void status_lights_cli_command(PipeSide*, DaxoString*, void*);

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StartsWith;
using Bytes = std::vector<uint8_t>;
using Fault = sim::I2cPart::Fault;

/// All but the GUI, so that the case can draw.
void start_services() {
    test::start_storage();
    for (const char* appid : {"intercom", "front_display", "back_display", "light_sensor",
                              "status_lights", "brightness_control", "low_power"}) {
        test::start_service(appid);
    }
}

// Each call builds a registry with just these three commands, so nothing carries over between
// calls but what the commands changed in the services.
std::string run(const std::string& line) {
    const daxo::Owned<CliRegistry, cli_registry_free> registry{cli_registry_alloc()};
    const std::pair<const char*, CliCommandExecuteCallback> commands[] = {
        {"display", cli_command_display},
        {"light_sensor", cli_command_light_sensor},
        {"status_lights", status_lights_cli_command},
    };
    for (const auto& [name, command] : commands) {
        cli_registry_add_command(registry, name, CliCommandFlagDefault, command, nullptr);
    }
    return test::Terminal{registry}.run(line);
}

/// The matrix's percent, the OLED's contrast and the lights' percent.
std::array<int, 3> outputs() {
    const sim::Device& device = test::device();
    // A pulse width of 65535 is 100 percent, so 28835 / 655.35 gives 44. One channel of one pixel
    // stands for the whole frame, which holds only while the frame is uniform.
    return {int(std::lround(device.board.matrix.widths()[0][0] / 655.35)),
            device.board.oled.contrast(), device.radio.status_lights.brightness()};
}

/// Whether the outputs come to `expected`, with the matrix showing a full frame: each frame drawn
/// while it waits takes the brightness of its time.
testing::AssertionResult outputs_come_to(const std::array<int, 3>& expected) {
    const daxo::Record<FrontDisplaySrv> front{RECORD_FRONT_DISPLAY};
    const Bytes frame(kFrontDisplayFrameSize, 255);
    uint32_t next_frame = 0;
    // The first match ends the wait, so this can't show by itself that the outputs stay put. For
    // that the caller has to let time pass first.
    const bool came = test::wait_until([&] {
        if (outputs() == expected) return true;
        if (daxo_get_tick() >= next_frame) {
            front_display_draw(front, frame.data());
            next_frame = daxo_get_tick() + 20;
        }
        return false;
    });
    if (came) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the outputs are " << testing::PrintToString(outputs());
}

// The effective brightness here leaves overrides out: with the front display overridden to 200, it
// still reads 50.
std::array<int, 3> published() {
    const auto state = daxo::read_state<BrightnessControlState>(
        brightness_control_get_state(daxo::Record<BrightnessControl>{RECORD_BRIGHTNESS_CONTROL}));
    return {state.mode, state.effective_brightness, state.brightness_setting};
}

// Turns a level on the sensor's scale of 0 to 15 into lux: level 0 gives 1 lux, 7.5 gives 100 and
// 15 gives 10000.
float lux_at(float level) {
    return std::pow(10000.0f, level / 15);
}

// One LightSensorData runs through the whole table, so each row starts from the level the last one
// left, and the order matters. 20000 lux would be about level 16.1 and stops at 15. From level 5,
// a light of 4.98 is still close enough to stay at 5 and 4.96 drops to 4, while on the way up
// 5.001 is enough for 5.
TEST(LightSensor, LevelRisesAtOnceAndFallsReluctantly) {
    LightSensorData data;
    const std::pair<float, int> steps[] = {
        {20000, 15},        {0, 0},
        {NAN, 0},           {lux_at(5.5), 5},
        {lux_at(4.98), 5},  {lux_at(4.96), 4},
        {lux_at(5.001), 5},
    };
    for (const auto& [lux, level] : steps) {
        for (int i = 0; i < 5; ++i) data.add(lux);
        EXPECT_EQ(data.state().level.val, level) << lux;
    }
}

TEST(LightSensor, StartsWithRealReadingsKeepsThemThroughAFaultAndSleeps) {
    sim::LightSensor& model = test::device().board.light_sensor;
    start_services();
    const daxo::Record<LightSensor> sensor{RECORD_LIGHT_SENSOR};
    const auto mean = [&] {
        return daxo::read_state<LightSensorState>(light_sensor_get_state(sensor)).lux.mean;
    };
    EXPECT_NEAR(mean(), 300, 3);
    uint16_t raw = 0;
    EXPECT_TRUE(light_sensor_get_raw_data(sensor, LightSensorLightWavelength840nm, &raw));
    EXPECT_NEAR(raw, 29, 1);
    EXPECT_THAT(run("light_sensor"),
                testing::MatchesRegex("data0: 29.\r\ndata1: ..\r\nlux  : ...\\...\r\n"));

    // With the part gone, the published mean stays at its last good value, while the command
    // reports the failure instead of that value.
    model.fault = Fault::Absent;
    EXPECT_TRUE(test::wait_for_console("Failed to read light sensor"));
    EXPECT_NEAR(mean(), 300, 3);
    EXPECT_EQ(run("light_sensor"), "Error: Can't reach sensor via I2C.\r\n");
    model.fault = Fault::None;

    const daxo::Record<LowPower> low_power{RECORD_LOW_POWER};
    // Unlocking lets the sensor stop measuring, and locking again wakes it. This needs the fault
    // cleared first.
    low_power_unlock(low_power);
    EXPECT_TRUE(test::wait_until([&] { return !model.measuring(); }));
    low_power_lock(low_power);
    EXPECT_TRUE(test::wait_until([&] { return model.measuring(); }));
}

TEST(Brightness, IsLowestWithoutASensor) {
    // The fault is set before the services start, so that the initialization itself fails. Set
    // later, it would leave an earlier reading in use.
    test::device().board.light_sensor.fault = Fault::Absent;
    start_services();
    // The effective brightness is 0 while the stored setting stays 50. Even 0 keeps the outputs
    // lit, at their lowest values.
    EXPECT_THAT(published(), ElementsAre(BrightnessControlBrightnessModeAuto, 0, 50));
    EXPECT_TRUE(outputs_come_to({1, 1, 5}));
    EXPECT_THAT(test::console(), HasSubstr("Failed to initialize light sensor"));
}

TEST(Brightness, FollowsTheLightUnlessSetByHand) {
    start_services();
    // A light of 5.5 counts as level 5 of 15, a third, and is published as 33. The lights' figures
    // fit 5 + 0.85 times the brightness: 33 gives 33.05, so 33, and 100 gives 90. Level 16 is
    // about 18500 lux, past the top of the scale, and gives full brightness.
    const std::pair<float, std::array<int, 3>> levels[] = {
        {5.5, {29, 17, 33}}, {8.5, {48, 30, 50}}, {10.5, {61, 40, 62}}, {16, {100, 71, 90}}};
    for (const auto& [level, expected] : levels) {
        test::device().board.light_sensor.set_lux(lux_at(level));
        EXPECT_TRUE(outputs_come_to(expected)) << level;
    }

    run("display brightness 50");
    EXPECT_TRUE(outputs_come_to({44, 27, 48}));
    test::device().board.light_sensor.set_lux(lux_at(5.5));
    daxo_delay_ms(6000);  // Long enough for the sensor to see it.
    // The outputs matched before the light changed, so this check means something only because of
    // the delay.
    EXPECT_TRUE(outputs_come_to({44, 27, 48}));
    run("display brightness auto");
    EXPECT_TRUE(outputs_come_to({29, 17, 33}));
    // Going back to auto keeps 50 as the stored setting, while the effective brightness follows
    // the light.
    EXPECT_THAT(published(), ElementsAre(BrightnessControlBrightnessModeAuto, 33, 50));
}

TEST(Brightness, ASettingIsClampedAndKeptButAnOverrideIsNot) {
    start_services();
    const daxo::Record<BrightnessControl> control{RECORD_BRIGHTNESS_CONTROL};
    run("display brightness 300");
    EXPECT_TRUE(outputs_come_to({100, 71, 90}));
    run("display brightness -1");
    EXPECT_TRUE(outputs_come_to({1, 1, 5}));
    run("display brightness 50");

    // Overrides are clamped too, 200 to 100, and each touches its own module: the OLED stays at
    // the 27 that the setting of 50 gives.
    brightness_control_set_brightness_override(control, BrightnessControlModuleFrontDisplay, 200);
    brightness_control_set_brightness_override(control, BrightnessControlModuleStatusLights, 0);
    EXPECT_TRUE(outputs_come_to({100, 27, 5}));
    EXPECT_THAT(published(), ElementsAre(BrightnessControlBrightnessModeManual, 50, 50));
    // The lights' override is left in place, so that it takes the reset to end it: afterwards the
    // lights are at 48, not 5.
    brightness_control_reset_brightness_override(control, BrightnessControlModuleFrontDisplay);
    EXPECT_TRUE(outputs_come_to({44, 27, 5}));

    // This has to be registered before the reset that leads to it. It captures nothing and so
    // depends on no local of this case.
    test::after_reset([] {
        start_services();
        EXPECT_THAT(published(), ElementsAre(BrightnessControlBrightnessModeManual, 50, 50));
        EXPECT_TRUE(outputs_come_to({44, 27, 48}));
    });
    daxo_hal_power_reset();
}

TEST(Brightness, TheCommandSetsGammaAndRefusesNonsense) {
    start_services();
    // Only the beginning of each answer is compared. 64 and -1 are refused as the maximum and 63
    // passes. The last line is the one gamma command here that succeeds, so the table checked
    // below is its doing.
    const std::pair<const char*, const char*> answers[] = {
        {"display", "Incorect arguments"},
        {"display show side /ext/a", "Incorect arguments"},
        {"display show back /ext/a", "Error! File not found '/ext/a'"},
        {"display brightness dim", "Error! Unable to parse 'dim' as brightness value "},
        {"display brightness", "Error! Unable to parse '' as brightness value "},
        {"display gamma front", "Front display gamma setting is not implemented"},
        {"display gamma back", "Error: missing maximum value"},
        {"display gamma back 64 100", "Error: maximum value is out of range"},
        {"display gamma back -1 100", "Error: maximum value is out of range"},
        {"display gamma back 63", "Error: missing gamma value"},
        {"display gamma back 63 0", "Error: gamma value is out of range"},
        {"display gamma back 63 220", "New gamma table: 0x01, 0x01, 0x02, 0x04, 0x06, 0x09, "},
    };
    for (const auto& [line, answer] : answers) EXPECT_THAT(run(line), StartsWith(answer)) << line;
    const sim::Oled& oled = test::device().board.oled;
    // The values fit 63 * (i / 15) ^ 2.2 rounded up, for i from 1 to 15, with the argument 220
    // taken as 2.20. The fourth is 3.44, so 4, and the fourteenth 54.13, so 55.
    const sim::Oled::GreyTable gamma{1, 1, 2, 4, 6, 9, 12, 16, 21, 26, 32, 39, 46, 55, 63};
    EXPECT_TRUE(test::wait_until([&] { return oled.grey_table() == gamma; }))
        << testing::PrintToString(oled.grey_table());
}

TEST(StatusLights, SendsCommandsOnlyWhileTheLinkIsUp) {
    sim::StatusLightsChannel& model = test::device().radio.status_lights;
    Bytes last;
    const sim::Listening commands = model.received.listen_scoped([&](sim::RecordView record) {
        last = {record.begin(), record.end()};
    });
    test::start_service("intercom");
    test::start_service("status_lights");
    const daxo::Record<StatusLights> lights{RECORD_STATUS_LIGHTS};

    EXPECT_EQ(run("status_lights 255 100 0"), "");
    // The colour travels blue first: 255 100 0 arrives as 0, 100, 255 in the third to fifth bytes.
    EXPECT_TRUE(test::wait_until([&] { return last == Bytes{0, 1, 0, 100, 255, 255}; }));
    // 150 is accepted, but goes out as 100.
    EXPECT_EQ(status_lights_set_brightness(lights, {150}), StatusLightsStatusOk);
    EXPECT_TRUE(test::wait_until([&] { return last == Bytes{1, 100, 0, 0, 0, 0}; }));
    for (const char* line :
         {"status_lights 256 0 0", "status_lights -1 0 0", "status_lights 1 2"}) {
        EXPECT_THAT(run(line), StartsWith("Usage:"));
    }

    status_lights_set_brightness(lights, {20});
    status_lights_run_preset(lights, StatusLightsPresetNotification, color_hex_to_rgb(0x0000FF));
    // At 20 percent full blue shows as 255 * 0.2 = 51. After the notification the colour set
    // earlier comes back, 255 100 0 now showing as 51, 20, 0.
    for (const auto& color : {sim::StatusLightsChannel::Rgb{0, 0, 51}, {51, 20, 0}}) {
        EXPECT_TRUE(test::wait_until([&] { return model.color() == color; }))
            << testing::PrintToString(model.color());
    }

    test::device().radio.link.bad_checks = 1;  // The next heartbeat is the bad frame.
    // The checks below need the link to be down, so the case stops here if the error never
    // appears.
    ASSERT_TRUE(test::wait_for_console("Unrecoverable error encountered"));
    EXPECT_EQ(status_lights_set_brightness(lights, {1}), StatusLightsStatusError);
    EXPECT_EQ(run("status_lights 1 2 3"), "Failed to set status lights color\r\n");
}

TEST(StatusLights, GivesUpOnAChannelThatIsNeverAnnounced) {
    test::device().radio.status_lights.fault.unannounced = true;
    test::start_service("intercom");
    test::start_service("status_lights");
    // Declared before the threads that use it through ask, so it outlives them.
    const daxo::Record<StatusLights> lights{RECORD_STATUS_LIGHTS};

    // The first holds the turn while it waits for the link, and so the last never gets one.
    const auto ask = [&] {
        EXPECT_EQ(status_lights_set_brightness(lights, {1}), StatusLightsStatusTimeout);
    };
    const test::Thread first{ask};
    const test::Thread second{ask};
    ask();
    EXPECT_TRUE(test::wait_for_console("Request timed out"));
}

}  // namespace
