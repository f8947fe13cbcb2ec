#include "applications/services/log_storage/log_storage.h"

#include <gmock/gmock.h>

#include "applications/services/log_storage/log_ring.h"
#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal_serial_control.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

namespace {

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

TEST(LogStorageRing, KeepsCompleteLinesOnly) {
    const struct {
        std::vector<std::string> pieces;
        std::string lines;
    } kCases[] = {
        {{"ab"}, ""},
        {{"ab\nc"}, "ab\n"},
        {{"abc\n", "efg\n"}, "abc\nefg\n"},
        {{"abc\n", "far too long\n"}, "abc\n"},
        {{"abc\nde", "f\ng\nh"}, "def\ng\n"},
        {{"abc\nd\ne", "fgh"}, "d\n"},
        {{"abcdefg", "h\ni\nj"}, "i\n"},
        {{"abcde\n", "fghi"}, ""},
        {{"abcdefgh", "\nij\n", "kl\nm"}, "ij\nkl\n"},
    };
    for (const auto& [pieces, lines] : kCases) {
        char buffer[8];
        log_storage::LogRing ring{buffer};
        for (const std::string& piece : pieces) ring.append(piece);
        const auto [older, newer] = ring.lines();
        EXPECT_EQ(std::string(older).append(newer), lines) << testing::PrintToString(pieces);
    }
}

constexpr char kPadding[] = "of a line about as long as a service's warning";

class LogStorageService : public testing::Test {
protected:
    LogStorageService() {
        test::start_system();
        logs_ = static_cast<LogStorage*>(daxo_record_open(RECORD_LOG_STORAGE));
        // The co-processor logs once its application runs, to a port that the service listens on
        // at the co-processor's rate.
        EXPECT_TRUE(test::wait_until([] {
            return radio().mode() == sim::Coprocessor::Mode::Application &&
                   log_port().baud_rate() != 0 && log_port().rates_agree();
        }));
    }

    static sim::Coprocessor& radio() { return test::device().radio.processor; }
    static sim::Usart& log_port() { return test::device().chip.usart2; }

    /// Returns once the line has reached the chip, whose interrupt hands it on before any thread
    /// runs, a dump's included.
    void say_remotely(const char* text) {
        radio().log("Radio", text);
        EXPECT_TRUE(test::wait_until([] { return log_port().backlog() == 0; })) << text;
    }

    std::string dump() {
        EXPECT_TRUE(log_storage_dump(logs_, nullptr));
        return test::read_file("/ext/log.txt").value_or("");
    }

    LogStorage* logs_;
};

TEST_F(LogStorageService, DumpsTheDeviceInformationAndTheNewestLinesOfBothLogs) {
    for (int line = 0; line < 500; ++line) {
        DAXO_LOG_I("Test", "local line %d.", line);
        daxo_delay_ms(1);
    }
    say_remotely("remote line");

    const std::string text = dump();
    EXPECT_THAT(text, ContainsRegex("^\\[------ Device Info ------\\]\r\n([a-z0-9_]+: [^\n]*\r\n)+"
                                    "\r\n\\[------ STM32U5 ------\\]\r\n[0-9]+ "));
    EXPECT_THAT(text,
                ContainsRegex("local line 499.*\r\n\\[------ SiWG917 ------\\]\r\n.*remote line"));
    EXPECT_THAT(text, Not(HasSubstr("local line 0.")));

    EXPECT_FALSE(log_storage_dump(logs_, "/ext/none/log.txt"));
    EXPECT_TRUE(test::wait_for_console("Failed to open file /ext/none/log.txt"));
}

TEST_F(LogStorageService, SuspensionsNestAndFreeThePort) {
    log_storage_resume_remote(logs_);
    log_storage_suspend_remote(logs_);
    log_storage_suspend_remote(logs_);
    log_storage_resume_remote(logs_);
    EXPECT_FALSE(daxo_hal_serial_control_is_in_use(DaxoHalSerialIdUsart2));
    say_remotely("unheard");

    log_storage_resume_remote(logs_);
    say_remotely("heard again");
    EXPECT_THAT(dump(), AllOf(HasSubstr("heard again"), Not(HasSubstr("unheard"))));
}

TEST_F(LogStorageService, LinesLoggedTogetherBeforeTheServiceRunsAllReachTheDump) {
    // As at a fault, when a dozen services log at once and the last line tells of the fault.
    for (int line = 0; line < 16; ++line) DAXO_LOG_W("Test", "together %02d %s", line, kPadding);
    // The dump takes the lines itself; the time lets the service report an overrun, if any.
    daxo_delay_ms(100);
    const std::string text = dump();
    for (int line = 0; line < 16; ++line) {
        EXPECT_THAT(text,
                    HasSubstr("together " + std::to_string(line / 10) + std::to_string(line % 10)));
    }
    EXPECT_THAT(text, Not(HasSubstr("Local log overrun")));
}

TEST_F(LogStorageService, ABurstIsCutAndReportedOnce) {
    const size_t before = test::console().size();
    daxo_log_puts((std::string(2100, 'x') + "\r\n").c_str());
    const auto since = [before] { return test::console().substr(before); };
    ASSERT_TRUE(
        test::wait_until([&] { return since().find("Local log overrun") != std::string::npos; }));
    // A second report of the same burst would follow within this. The dump's own work may overrun
    // the log again later, so it is looked at first.
    daxo_delay_ms(100);
    const std::string burst = since();
    EXPECT_EQ(burst.find("Local log overrun"), burst.rfind("Local log overrun"));

    EXPECT_THAT(dump(), ContainsRegex("[^x]x{2048}[0-9]+ [^\n]*Local log overrun occurred"));
}

}  // namespace
