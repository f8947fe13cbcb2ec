/*
 * Drives the `sl_cli` command from a device terminal against a simulated shell at the far end of
 * the link. The fixture starts the system and waits for the far shell's channel; the cases then
 * tell from the prompt, `>: ` or `radio>: `, which side is answering. The relay is ended in turn
 * by the far shell's exit, by the loss of the terminal and by an error status on the link. The
 * last case needs no relay and checks that the link's state stays readable while a log handler
 * blocks.
 */
#include <gmock/gmock.h>

#include <atomic>

#include "applications/services/intercom/intercom.h"
#include "sim/device.h"
#include "tests/unit/harness/terminal.h"

namespace {

using testing::EndsWith;
using testing::HasSubstr;

class CliRelay : public testing::Test {
protected:
    void SetUp() override {
        test::start_system();
        // The terminal is made after this wait, so that `sl_cli` finds its far side open.
        ASSERT_TRUE(test::wait_until([&] { return far_shell.is_open(); }));
        terminal.emplace();
    }

    sim::ShellChannel& far_shell = test::device().radio.shell;
    // Optional, so that a case can destroy the terminal while the command still runs in it.
    std::optional<test::Terminal> terminal;
};

TEST_F(CliRelay, CarriesTextBothWaysUntilTheFarShellExits) {
    const std::string text(200, 'x');
    EXPECT_THAT(terminal->type_until("sl_cli\recho " + text + "\r", text + "\r\nradio>: "),
                EndsWith("radio>: echo " + text + "\r\n" + text + "\r\nradio>: "));
    // A second terminal is refused while the first one holds the relay, and the first must work on
    // undisturbed.
    EXPECT_THAT(test::Terminal().run("sl_cli"), HasSubstr("can only be run once"));
    EXPECT_THAT(terminal->type_until("exit\r"), EndsWith("\r\n>: "));
    EXPECT_EQ(terminal->run("echo here"), "here\r\n");
}

TEST_F(CliRelay, DisconnectsWhenTheUserGoesAway) {
    terminal->type("sl_cli\r", 0ms);
    EXPECT_TRUE(test::wait_until([&] { return far_shell.is_connected(); }));
    terminal.reset();
    EXPECT_TRUE(test::wait_until([&] { return !far_shell.is_connected(); }, 100ms));
}

TEST_F(CliRelay, SurvivesStrayRecordsAndEndsWithTheLink) {
    far_shell.send(sim::Record{0x40});  // Disconnect, while idle
    ASSERT_TRUE(test::wait_until([&] { return far_shell.backlog() == 0; }));
    terminal->type_until("sl_cli\r", "radio>: ");
    for (const sim::Record& bad : {sim::Record{0x81, 'a', 'b'}, {0x00}, {0xC0}, {0x41, 'a'}, {}}) {
        far_shell.send(bad);
    }
    far_shell.send(sim::Record(1000, 0xBF));
    // The echo comes behind them, so they have been taken by then.
    EXPECT_EQ(terminal->type_until("x", "x"), "x");

    // Nothing is typed after this: the error status alone has to end the command and bring back
    // the local prompt.
    intercom_set_status(daxo::Record<Intercom>(RECORD_INTERCOM), IntercomStatusErrorFraming);
    EXPECT_EQ(terminal->type_until(""), "\r\n>: ");
}

// A log that waits holds up every thread that logs, but must not hold up those that read the link.
TEST_F(CliRelay, TheLinksLossLeavesItsStateReadableWhileTheLogWaits) {
    std::atomic<bool> log_waits = true;
    const DaxoLogHandler waiting{[](const uint8_t*, size_t, void* waits) {
                                     while (*static_cast<std::atomic<bool>*>(waits)) {
                                         daxo_delay_ms(1);
                                     }
                                 },
                                 &log_waits};
    ASSERT_TRUE(daxo_log_add_handler(waiting));
    Intercom* intercom = daxo::Record<Intercom>(RECORD_INTERCOM);
    test::Thread breaker([&] { intercom_set_status(intercom, IntercomStatusErrorFraming); });
    std::atomic<bool> is_read = false;
    test::Thread reader([&] {
        daxo::read_state<IntercomStatus>(intercom_get_state(intercom));
        is_read = true;
    });
    // The handler is still blocking here, so the read can only succeed if it does not wait for a
    // thread that is logging.
    EXPECT_TRUE(test::wait_until([&] { return is_read.load(); }, 1s));

    // Released before the joins, since a thread inside the handler cannot end. The handler points
    // at this local flag, so it also has to be removed before the case returns.
    log_waits = false;
    breaker.join();
    reader.join();
    daxo_log_remove_handler(waiting);
}

}  // namespace
