/*
 * Types commands into the device's shell and matches what comes back, for the storage, tar, power,
 * sysctl and a few other commands. Plain cases are tables of keys and patterns that expect plays
 * in order through one terminal, so a row can rely on files or settings left by earlier rows. The
 * failure cases drive the terminal step by step instead, because the card's fault has to be armed
 * while a command is already under way.
 */
#include <gmock/gmock.h>

#include <algorithm>

#include "sim/device.h"
#include "tests/unit/harness/terminal.h"
#include "tests/unit/harness/volumes.h"

namespace {

using testing::ContainsRegex;

/// Keys, and a pattern for what the shell must have answered by its next prompt.
using Dialogue = std::initializer_list<std::pair<const char*, const char*>>;

class CliServiceCommands : public testing::Test {
protected:
    // Runs before the first fixture object is made, so the system is up when the terminal member
    // is constructed.
    static void SetUpTestSuite() { test::start_system(); }

    // A fault that a case armed would fail the next case's files.
    void TearDown() override {
        sim::Card& card = test::device().board.card;
        card.fault = sim::Card::Fault::None;
        card.blocks_before_fault = 0;
    }

    // A pattern may match anywhere in the answer, so one that must cover all of it needs both ^
    // and $. A dot also stands in for characters special to a regex, such as the brackets in
    // "[D]", and .* runs across line ends.
    void expect(Dialogue dialogue) {
        for (const auto& [keys, answer] : dialogue) {
            EXPECT_THAT(terminal.run(keys), ContainsRegex(answer)) << keys;
        }
    }

    test::Terminal terminal;
};

// The rows form one chain: the three bytes abc, ended by Ctrl-C, are copied, renamed, read back,
// hashed, packed and unpacked, and the later sizes of 3 follow from them. The format prompt passes
// over the ? and takes the N after it. Once y has confirmed the format, /ext/one is gone, so stat
// fails.
TEST_F(CliServiceCommands, StorageManagesFiles) {
    expect({
        {"storage list /", "^\t.D. bkp\r\n\t.D. ext\r\n$"},
        {"storage mkdir \"/ext/my dir\"", "^$"},
        {"storage list \"/ext/my dir\"", "Empty"},
        {"storage write \"/ext/my dir/a\"\rabc\003", "Ctrl.C.\r\nabc\r\n"},
        {"storage copy \"/ext/my dir/a\" /ext/b", "^$"},
        {"storage rename /ext/b \"/ext/my dir/c\"", "^$"},
        {"storage read \"/ext/my dir/c\"", "^Size: 3\r\nabc\r\n$"},
        {"storage md5 \"/ext/my dir/c\"", "^900150983cd24fb0d6963f7d28e17f72\r\n$"},
        {"storage read_chunks \"/ext/my dir/c\" 0", "^Size: 3\r\n\r\n$"},
        {"tar c /ext/x.tar /ext/my dir", "success.*RET: 0"},
        {"tar x /ext/x.tar /ext/one", "success.*RET: 0"},
        {"storage extract /ext/x.tar /ext/one/two", "\tF a\r\n\tF c\r\nDecompression success"},
        {"storage tree /ext/one", ".F. /ext/one/a 3b.*.D. /ext/one/two.*.F. /ext/one/two/c 3b"},
        {"storage stat /bkp", "^Storage, read-only, [0-9]+KiB total"},
        {"storage info /ext", "Type: EXFAT"},
        {"storage format /ext\r?N", "Cancelled"},
        {"storage format /ext\ry", "successfully formatted"},
        {"storage stat /ext/one", "Storage error: "},
    });
}

// mkfs shows only the usage until debug mode is on; after that it asks for confirmation and is
// still denied for the root.
TEST_F(CliServiceCommands, StorageRefusesWhatItCannotDo) {
    expect({
        {"storage list", "^Usage:"},
        {"storage copy /ext/a", "^Usage:"},
        {"storage write_chunk /ext/a many", "^Usage:"},
        {"storage read /ext/none", "^Storage error: [^\r]*\r\n$"},
        {"storage timestamp /nowhere", "^Invalid arguments"},
        {"tar c /ext/x.tar /ext", "Source path must start with.*RET: 1"},
        {"tar x /ext/none.tar /ext/out", "Failed to open archive for reading.*RET: 1"},
        {"storage mkfs /", "^Usage:"},
        {"sysctl debug 1", "Debug enabled"},
        {"storage mkfs /\ry", "access denied"},
    });
}

TEST_F(CliServiceCommands, AFailedChunkIsNotRunAsCommands) {
    terminal.type_until("storage write_chunk /ext/a 20000\r", "Ready\r\n");
    // Armed only after Ready, so that the command is already waiting for its data when the card
    // starts to fail.
    test::device().board.card.fault = sim::Card::Fault::WriteCrc;
    // The ten-byte line fits 2000 times into the 20000 bytes announced, so the payload ends
    // exactly where the chunk does. Had any of it reached the shell, further output and prompts
    // would follow the single error line.
    std::string payload;
    while (payload.size() < 20000) payload += "echo oops\r";
    std::string answer = terminal.type(payload, 0ms);
    answer += terminal.type_until("", "\r\n>: ");
    answer += terminal.type("", 500ms);  // Time to run what should not be run.
    EXPECT_THAT(answer, ContainsRegex("^Storage error: [^\r]*\r\n\r\n>: $"));
}

TEST_F(CliServiceCommands, AFailedReadEndsTheTransfer) {
    test::write_file("/ext/a", std::string(20000, 'x'));
    // The chunk size is far beyond the file's 20000 bytes and above the signed 32-bit maximum, but
    // still fits an unsigned one. The command pauses at Ready?, which leaves time to arm the fault
    // before y lets it read.
    terminal.type_until("storage read_chunks /ext/a 4000000000\r", "Ready?\r\n");
    test::device().board.card.fault = sim::Card::Fault::ReadCrc;
    EXPECT_THAT(terminal.type_until("y", "\r\n>: "), ContainsRegex("Storage error: .*>: $"));
}

/// A sub-command that reads, and a card that fails once it has shown some of what it read.
class CliFailingRead : public CliServiceCommands,
                       public testing::WithParamInterface<const char*> {};

TEST_P(CliFailingRead, EndsWithTheErrorLineAfterWhatItHadRead) {
    test::write_file("/ext/big", std::string(200'000, 'x'));
    for (int i = 0; i < 100; ++i) {
        test::write_file(
            "/ext/many/entry with a name long enough for several records " + std::to_string(i), "");
    }
    // The other threads read the card too, so a count of blocks would not say whose read fails.
    // Held back by the narrow pipe, the command is at most a chunk or two past what came.
    test::Terminal narrow(nullptr, nullptr, 256);
    // Waits for proof that the command has output something it read: "xx" can only be file
    // content, since a path such as /ext/big has a single x, and "b\r\n" ends the size of a listed
    // entry.
    std::string answer = narrow.type_until(std::string(GetParam()) + "\r", [](const auto& answer) {
        return answer.find("xx") != std::string::npos || answer.find("b\r\n") != std::string::npos;
    });
    test::device().board.card.fault = sim::Card::Fault::ReadCrc;
    answer += narrow.until_prompt();
    // The error must follow the last x or size directly, with at most a line end between them.
    EXPECT_THAT(answer, ContainsRegex("[xb]\r?\n?Storage error: [^\r]*\r\n"));
    // It stopped where the card failed, not after the whole file or directory.
    EXPECT_LT(std::ranges::count(answer, 'x'), 200'000);
    // Each listed entry brings one bracket, so fewer than 100 means that the listing was cut
    // short. The count of x above does the same for the file.
    EXPECT_LT(std::ranges::count(answer, '['), 100);
}

INSTANTIATE_TEST_SUITE_P(Storage, CliFailingRead,
                         testing::Values("storage read /ext/big", "storage list /ext/many",
                                         "storage tree /ext/many"));

// The first rows need debug mode off. It widens the charge limit from 50..100 to 30..100, so 40 is
// refused, then accepted, and it reveals gpio and storage_bkp_unlock. Numbers are checked at their
// edges and as whole words: 1500 passes and 1501 does not, 03 counts as 3, and 3x is refused.
TEST_F(CliServiceCommands, PowerAndSysctlCheckTheirArguments) {
    expect({
        {"power ch_limit 40", "percentage: 50..100 .enable debug to extend range."},
        {"power ch_current 1501", "illegal option -- 1501\r\nusage: power ch_current <ma>"},
        {"power ch_current 1500", "^$"},
        {"power reboot now", "usage: power reboot"},
        {"sysctl debug 2", "usage: debug <1\\|0>"},
        {"sysctl websrv_accesslog_level 3x", "usage: "},
        {"sysctl websrv_accesslog_level 03", "set to 3"},
        {"sysctl storage_bkp_unlock 1", "^Usage:"},
        {"gpio", "could not find command"},
        {"sysctl debug 1", "^Debug enabled.$"},
        {"gpio", "Pins: "},
        {"sysctl storage_bkp_unlock 1", "Backup storage unlocked"},
        {"power ch_limit 40", "^$"},
        {"power ch_limit 101", "percentage: 30..100$"},
        {"sysctl debug 0", "^Debug disabled.$"},
        {"otp", "could not find command"},
        {"audio start /ext/none.snd", "File /ext/none.snd does not exist"},
        {"audio start", "^$"},
        {"audio play /ext/a.snd",
         "^Invalid command play\r\nUsage:\r\naudio start <path>\r\naudio stop\r\n$"},
        {"sysctl",
         "^Usage:\r\nsysctl <cmd>\r\nCmd list:\r\n\tdebug - enable/disable debug mode\r\n"},
        {"sysctl ui_debug 2",
         "^UI debug overlay enabled for all layers. Restart device for changes to take effect.$"},
        {"sysctl ui_debug 0", "^UI debug overlay disabled. Restart"},
        {"sysctl websrv_accesslog_level 4", "usage: websrv_accesslog_level"},
        {"sysctl cli_wifi_enabled 0", "^CLI over WiFi disabled.$"},
    });
    using Source = sim::PdSource;
    // The search starts here, so capabilities logged earlier cannot end the wait before the new
    // source's two offers are known to the service.
    const size_t seen = test::console().size();
    test::device().board.pd_source.set_up(
        {.offers = {Source::fixed_offer(5000, 3000), Source::pps_offer(3300, 11000, 2000)}});
    ASSERT_TRUE(test::wait_until(
        [&] { return test::console().find("PD Capabilities: 2", seen) != std::string::npos; }));
    // The 40% was set while debug mode was on and outlives its being switched off.
    expect({
        {"power info", "charger.level_limit +: 40%.*charger.fault.THERM_SHUT +: 0"},
        {"power pd_info",
         "PD.cap_1 +: FIX 5000 mV 3000 mA\r\nPD.cap_2 +: PPS 3300-11000 mV 2000 mA"},
        {"device_info", "name +: Zelpora"},
        {"log_dump a b", "^Unexpected argument: b\r\nUsage: log_dump"},
        {"log_dump /bad/x", "^Failed to save log"},
        {"log_dump", "saved to /ext/log.txt"},
    });
}

}  // namespace
