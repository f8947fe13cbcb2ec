#include <gmock/gmock.h>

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
        ASSERT_TRUE(test::wait_until([&] { return far_shell.is_open(); }));
        terminal.emplace();
    }

    sim::ShellChannel& far_shell = test::device().radio.shell;
    std::optional<test::Terminal> terminal;
};

TEST_F(CliRelay, CarriesTextBothWaysUntilTheFarShellExits) {
    const std::string text(200, 'x');
    EXPECT_THAT(terminal->type("sl_cli\recho " + text + "\r", 1s),
                EndsWith("radio>: echo " + text + "\r\n" + text + "\r\nradio>: "));
    EXPECT_THAT(test::Terminal().run("sl_cli"), HasSubstr("can only be run once"));
    EXPECT_THAT(terminal->type("exit\r", 1s), EndsWith("\r\n>: "));
    EXPECT_EQ(terminal->run("echo here"), "here\r\n");
}

TEST_F(CliRelay, DisconnectsWhenTheUserGoesAway) {
    terminal->type("sl_cli\r");
    EXPECT_TRUE(far_shell.is_connected());
    terminal.reset();
    EXPECT_TRUE(test::wait_until([&] { return !far_shell.is_connected(); }, 100ms));
}

TEST_F(CliRelay, SurvivesStrayRecordsAndEndsWithTheLink) {
    far_shell.send(sim::Record{0x40});  // Disconnect, while idle
    daxo_delay_ms(10);
    terminal->type("sl_cli\r");
    for (const sim::Record& bad : {sim::Record{0x81, 'a', 'b'}, {0x00}, {0xC0}, {0x41, 'a'}, {}}) {
        far_shell.send(bad);
    }
    far_shell.send(sim::Record(1000, 0xBF));
    EXPECT_EQ(terminal->type("x", 200ms), "x");

    intercom_set_status(daxo::Record<Intercom>(RECORD_INTERCOM), IntercomStatusErrorFraming);
    EXPECT_EQ(terminal->type("", 500ms), "\r\n>: ");
}

}  // namespace
