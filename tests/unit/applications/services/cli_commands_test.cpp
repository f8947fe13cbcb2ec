/*
 * Types command lines into a terminal and checks what top, log, gpio and otp answer and change.
 * The system is started once for the whole suite, so a case leaves its changes, such as the OTP
 * contents, to those after it, while each has its own terminal.
 */
#include <gmock/gmock.h>

#include "applications/services/cli_u5/cli_u5.h"
#include "sim/chip/memory.h"
#include "targets/k21/daxo_hal/daxo_hal.h"
#include "tests/unit/harness/terminal.h"

namespace {

using testing::ContainsRegex;
using testing::HasSubstr;

class CliCommands : public testing::Test {
protected:
    static void SetUpTestSuite() { test::start_system(); }

    test::Terminal terminal;
};

TEST_F(CliCommands, TopMeasuresABusyThread) {
    bool done = false;
    // Each turn works for 1 ms and rests for 3 ticks. With a tick of 1 ms that is about a quarter
    // of the time, hence a share between 20 and 30 percent.
    const test::Thread busy(
        [&] {
            for (; !done; daxo_delay_tick(3)) daxo_delay_us(1000);
        },
        DaxoThreadPriorityHigh, "busy");
    const auto busy_row =
        ContainsRegex("busy +TestThread +[A-Za-z]+ +17 +0x20[0-9a-f]+ +4096 +[0-9]+ +0 +2[0-9]\\.");
    const std::string output = terminal.type_until(
        "top 1000\r", [&](const std::string& answer) { return testing::Value(answer, busy_row); });
    done = true;
    EXPECT_THAT(output, busy_row);
    terminal.type_until("\003");
}

TEST_F(CliCommands, LogRestoresTheLevelAndNeverHoldsUpThoseWhoLog) {
    terminal.type("log debug\r", 0ms);
    ASSERT_TRUE(test::wait_until([] { return daxo_log_get_level() == DaxoLogLevelDebug; }));
    DAXO_LOG_D("Probe", "seen");
    const auto seen = HasSubstr("seen");
    EXPECT_THAT(terminal.type_until(
                    "", [&](const std::string& answer) { return testing::Value(answer, seen); }),
                seen);

    // More than the pipe holds, while nobody reads it.
    for (int i = 0; i < 200; ++i) DAXO_LOG_I("Probe", "%200d", i);
    // Getting here shows that over 40,000 unread characters did not block the logging thread.
    terminal.type("\003", 0ms);
    EXPECT_TRUE(test::wait_until([] { return daxo_log_get_level() == DaxoLogLevelInfo; }));
}

TEST_F(CliCommands, BoardCommandsCheckTheirArguments) {
    daxo_hal_nvm_set_flag(DaxoHalNvmFlagDebug);
    cli_command_update_debug_mode();
    // The header's magic is read low byte first: 37 13 gives 0x1337, and 13 37 the expected
    // 0x3713. The third byte is the block's index. At the prompt ? is passed over and n cancels.
    const std::pair<const char*, const char*> cases[] = {
        {"gpio en_audio 2", "Pins: en_back_disp, en_front_disp, en_audio"},
        {"gpio en_audio 1", "Pin en_audio => 1"},
        {"otp DUMP otp1", "133701"},
        {"otp dump OTP5", "otp dump <OTP1/OTP2/OTP3/OTP4>"},
        {"otp program OTP2 1337020", "otp program <OTP1/OTP2/OTP3/OTP4> <data>"},
        {"otp program OTP2 133702", "too short for OTP header (min 4 bytes)"},
        {"otp program OTP2 37130201", "Invalid magic value 0x1337, expected 0x3713"},
        {"otp program OTP2 13370101", "data contains index 1, but writing to OTP2"},
        {"otp program OTP2 13370201\r?n", "Cancelled."},
        {"otp program OTP2 13370201\rY", "Programming error"},
    };
    for (const auto& [line, answer] : cases) {
        EXPECT_THAT(terminal.type_until(line + std::string("\r")), HasSubstr(answer));
    }

    // This also wipes OTP1, so it has to follow the dump above. With the blocks at 0xFF,
    // programming goes through.
    std::ranges::fill(sim::memory::otp().first(4 * kDaxoHalOtpBlockSize), 0xFF);
    EXPECT_THAT(terminal.type_until("otp program OTP2 13370201aB\ry"), HasSubstr("Done"));
    EXPECT_THAT(terminal.run("otp dump OTP2"), testing::StartsWith("13370201ab"));
}

}  // namespace
