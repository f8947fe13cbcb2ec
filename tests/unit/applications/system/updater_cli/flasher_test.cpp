// The "update" command's flashing of the co-processor, against the simulator's boot loader.
#include <gmock/gmock.h>

#include <functional>
#include <random>

#include "applications/services/intercom/intercom.h"
#include "applications/services/log_storage/log_storage.h"
#include "applications/system/updater_cli/sl_updater.h"
#include "applications/system/updater_cli/update_cli.h"
#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"
#include "targets/k21/daxo_hal/daxo_hal_serial_control.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/terminal.h"
#include "tests/unit/harness/volumes.h"

namespace {

using testing::HasSubstr;
using testing::Not;

constexpr char kImage[] = "/ext/radio.rps";

/// A radio stack image of `size` random bytes whose header gives version "91a.7.1.3.4.0.2".
std::string radio_image(size_t size) {
    std::string image = test::random_bytes(size);
    const uint8_t firmware[] = {2, 3, 1, 7};
    const uint8_t extended[] = {4, 0, 0x1A, 9};
    image.replace(12, 4, reinterpret_cast<const char*>(firmware), 4);
    image.replace(44, 4, reinterpret_cast<const char*>(extended), 4);
    return image;
}

/// Types `line` and goes on typing nothing until the command restarts the device, then calls
/// `check` with all that the command printed. Only host memory outlives the restart.
void run_to_restart(test::Terminal& terminal, const std::string& line,
                    std::function<void(const std::string& output)> check) {
    static std::string output;
    static std::function<void(const std::string&)> checks;
    checks = std::move(check);
    test::after_reset([] {
        checks(output);
        // The link comes back with both chips, and the co-processor runs its own firmware.
        test::start_system();
        EXPECT_TRUE(test::wait_until([] {
            return daxo::read_state<IntercomStatus>(intercom_get_state(
                       daxo::Record<Intercom>{RECORD_INTERCOM})) == IntercomStatusOk;
        }));
        EXPECT_EQ(test::device().radio.processor.mode(), sim::Coprocessor::Mode::Application);
    });
    output = terminal.type(line + "\r");
    // Read often: what the pipe still holds when the restart comes is lost with it.
    for (;;) output += terminal.type("", 1ms);
}

class Flasher : public testing::Test {
protected:
    static void SetUpTestSuite() { test::start_system(); }
    void SetUp() override { test::write_file(kImage, image); }

    sim::Bootloader& bootloader() { return test::device().radio.bootloader; }
    std::string received() const {
        const auto& bytes = test::device().radio.bootloader.last_image();
        return {bytes.begin(), bytes.end()};
    }

    std::string image = radio_image(40000);
    test::Terminal terminal;
};

void check_upload(const std::string& output, const std::string& image) {
    EXPECT_THAT(output, HasSubstr("Starting update...\r\n"));
    EXPECT_THAT(output, HasSubstr("\e[1A\e[0K\rUploading: 99%...\r\n"));
    EXPECT_THAT(output, HasSubstr("\e[1A\e[0K\rAwaiting installation... |\r\n"));
    EXPECT_THAT(output, HasSubstr("Update installed successfully.\r\n"));
    // The percentage rises.
    int last = -1;
    for (size_t at = output.find("Uploading: "); at != std::string::npos;
         at = output.find("Uploading: ", at + 1)) {
        const int percent = std::stoi(output.substr(at + 11));
        EXPECT_GT(percent, last);
        last = percent;
    }
    EXPECT_THAT(output, HasSubstr("Update installed successfully.\r\n"
                                  "Restarting to bring the radio back up...\r\n"));
    const auto& sent = test::device().radio.bootloader.last_image();
    EXPECT_EQ(std::string(sent.begin(), sent.end()), image);
    EXPECT_EQ(test::device().radio.bootloader.last_rate(), 921600u);
    EXPECT_EQ(test::device().radio.firmware.installed()["radio_stack"]["version"].asString(),
              "91a.7.1.3.4.0.2");
}

TEST_F(Flasher, UploadsAStackImageReportsItsStepsAndRestarts) {
    run_to_restart(terminal, "update 917_ta /ext/radio.rps",
                   [image = image](const auto& output) { check_upload(output, image); });
}

TEST_F(Flasher, ARefusedSpeedIsRetriedSlower) {
    bootloader().settings.refused_rates = {921600};
    run_to_restart(terminal, "update 917_ta /ext/radio.rps", [](const std::string& output) {
        EXPECT_THAT(output, HasSubstr("Update installation failed, retrying: 1/3...\r\n"));
        EXPECT_THAT(output, Not(HasSubstr("retrying: 2/3")));
        EXPECT_THAT(output, HasSubstr("Update installed successfully.\r\n"));
        EXPECT_EQ(test::device().radio.bootloader.last_rate(), 460800u);
    });
}

TEST_F(Flasher, RefusedAndSpoiltPacketsAreRepeated) {
    bootloader().settings.naks = 4;
    bootloader().settings.spoiled = 3;
    EXPECT_EQ(updater_cli_execute(kImage, true, 0), SlUpdaterStatusOk);
    EXPECT_EQ(received(), image);
    EXPECT_THAT(test::console(), HasSubstr("NAK received, retransmitting last packet"));
}

TEST_F(Flasher, AFailedInstallIsTriedThreeTimesAndRestarts) {
    bootloader().settings.fail_install = true;
    run_to_restart(terminal, "update 917_ta /ext/radio.rps", [](const std::string& output) {
        EXPECT_THAT(output, HasSubstr("retrying: 1/3...\r\n"));
        EXPECT_THAT(output, HasSubstr("retrying: 2/3...\r\n"));
        EXPECT_THAT(output, HasSubstr("Update installation failed.\r\n"
                                      "Restarting to bring the radio back up...\r\n"));
        EXPECT_EQ(test::device().radio.bootloader.images(), 3u);
    });
}

TEST_F(Flasher, CtrlCStopsTheUploadAndRestarts) {
    image = radio_image(400'000);
    test::write_file(kImage, image);
    static const size_t kImageSize = image.size();
    test::after_reset([] {
        EXPECT_THAT(test::console(), HasSubstr("Stopped on request"));
        EXPECT_LT(test::device().radio.bootloader.last_image().size(), kImageSize);
        EXPECT_EQ(test::device().radio.bootloader.images(), 0u) << "nothing installed";
    });
    static std::string output;
    output = terminal.type("update 917_ta /ext/radio.rps\r");
    while (output.find("Uploading: 1") == std::string::npos) output += terminal.type("", 10ms);
    for (output += terminal.type("\x03");; output += terminal.type("", 100ms)) {
        if (output.find("Restarting") != std::string::npos) {
            EXPECT_THAT(output, HasSubstr("\r\nUpdate interrupted, nothing installed.\r\n"));
            EXPECT_THAT(output, Not(HasSubstr("retrying")));
        }
    }
}

TEST_F(Flasher, AMissingFileEndsAfterTheFirstAttempt) {
    const std::string output = terminal.run("update 917 /ext/nothing.rps");
    EXPECT_THAT(output, HasSubstr("Firmware file not found: /ext/nothing.rps.\r\n"));
    EXPECT_THAT(output, Not(HasSubstr("retrying")));
    EXPECT_EQ(bootloader().images(), 0u);
}

TEST_F(Flasher, AnApplicationImageGoesToItsSlot) {
    EXPECT_EQ(updater_cli_execute(kImage, false, 3), SlUpdaterStatusOk);
    EXPECT_EQ(received(), image);
    EXPECT_EQ(bootloader().last_rate(), 115200u);
    EXPECT_TRUE(test::device().radio.firmware.installed().isMember("application"));
}

TEST_F(Flasher, ASilentBootLoaderEndsTheRunAfterThreeSeconds) {
    bootloader().settings.silent = true;
    const uint32_t started = daxo_get_tick();
    EXPECT_EQ(updater_cli_execute(kImage, true, 0), SlUpdaterStatusFailure);
    EXPECT_LT(daxo_get_tick() - started, daxo_ms_to_ticks(4000));
    EXPECT_THAT(test::console(), HasSubstr("Watchdog expired"));
    // The co-processor is back in its own firmware, and the log store has its port again.
    EXPECT_FALSE(bootloader().running());
}

// It answers every leader, so the idle timer never runs out: only the dialogue's own limit ends
// each attempt.
TEST_F(Flasher, ABootLoaderThatNeverConfirmsTheSpeedEndsEachAttemptWithinItsLimit) {
    test::allow_device_time(std::chrono::minutes(3));
    bootloader().settings.never_confirms = true;
    // Each attempt reached the boot loader, so the series ends in the restart that brings the
    // radio back.
    run_to_restart(terminal, "update 917 /ext/radio.rps", [](const std::string& output) {
        EXPECT_THAT(output, HasSubstr("Update installation failed.\r\n"
                                      "Restarting to bring the radio back up...\r\n"));
        const std::string console = test::console();
        size_t limits = 0;
        for (size_t at = console.find("Boot loader menu not done in 30 s"); at != console.npos;
             at = console.find("Boot loader menu not done in 30 s", at + 1)) {
            ++limits;
        }
        EXPECT_EQ(limits, 3u);
        EXPECT_THAT(console, Not(HasSubstr("Watchdog expired")));
        EXPECT_EQ(test::device().radio.bootloader.images(), 0u);
    });
}

TEST_F(Flasher, APortThatIsHeldFailsAtOnceWithTheCoprocessorUntouched) {
    // Another owner, once the log store has let it go.
    const daxo::Record<LogStorage> log_storage{RECORD_LOG_STORAGE};
    log_storage_suspend_remote(log_storage);
    DaxoHalSerialHandle* held = nullptr;
    ASSERT_TRUE(test::wait_until([&] {
        held = daxo_hal_serial_control_acquire(DaxoHalSerialIdUsart2);
        return held != nullptr;
    }));
    const auto& coprocessor = test::device().radio.processor;
    ASSERT_TRUE(test::wait_until(
        [&] { return coprocessor.mode() == sim::Coprocessor::Mode::Application; }));
    EXPECT_EQ(updater_cli_execute(kImage, true, 0), SlUpdaterStatusPortBusy);
    const std::string output = terminal.run("update 917_ta /ext/radio.rps");
    EXPECT_THAT(output, HasSubstr("The co-processor is being flashed from another session.\r\n"));
    EXPECT_THAT(output, Not(HasSubstr("failed")));
    EXPECT_EQ(bootloader().images(), 0u);
    EXPECT_FALSE(bootloader().running());
    EXPECT_EQ(coprocessor.mode(), sim::Coprocessor::Mode::Application);
    daxo_hal_serial_control_release(held);
    log_storage_resume_remote(log_storage);
}

TEST_F(Flasher, TheProbeNeedsTheDebugFlagAndGivesTheVersionLine) {
    EXPECT_THAT(terminal.run("update"),
                HasSubstr("update <917|917_ta|install|install_tar|install_web> path"));
    EXPECT_THAT(terminal.run("update 917_probe"), HasSubstr("Usage:\r\n"));
    EXPECT_THAT(terminal.run("update 917_probe x"), Not(HasSubstr("Probing")));
    EXPECT_THAT(terminal.run("update install"), HasSubstr("Usage:\r\n"));

    daxo_hal_nvm_set_flag(DaxoHalNvmFlagDebug);
    EXPECT_THAT(terminal.run("update"), HasSubstr("update <917|917_ta|917_probe|install|"));
    bootloader().settings.version = "1.9.7";
    run_to_restart(terminal, "update 917_probe", [](const std::string& output) {
        EXPECT_THAT(output, HasSubstr("Probing...\r\nSuccess\r\nBootLoader Version 1.9.7"));
        EXPECT_EQ(test::device().radio.bootloader.images(), 0u);
    });
}

// Random chatter in front of everything the boot loader says, and its faults mixed: nothing
// crashes or hangs, every run ends with the co-processor in its own firmware, a run with ACKs cut
// short fails, and a run without chatter still delivers the image whole.
TEST_F(Flasher, SurvivesChatterAndMixedFaults) {
    test::allow_device_time(std::chrono::minutes(20));
    std::mt19937 random(3);
    for (int round = 0; round < 8; ++round) {
        sim::Bootloader::Settings& settings = bootloader().settings;
        settings.chatter = round % 2 ? 1 + random() % 40 : 0;
        settings.naks = random() % 5;
        settings.spoiled = random() % 5;
        settings.truncate_acks = round == 3 || round == 6;
        const SlUpdaterStatus status = updater_cli_execute(kImage, true, random() % 3);
        if (settings.truncate_acks) {
            EXPECT_EQ(status, SlUpdaterStatusFailure) << round;
        } else if (settings.chatter == 0) {
            EXPECT_EQ(status, SlUpdaterStatusOk) << round;
            EXPECT_EQ(received(), image) << round;
        }
        EXPECT_FALSE(bootloader().running());
    }
}

}  // namespace
