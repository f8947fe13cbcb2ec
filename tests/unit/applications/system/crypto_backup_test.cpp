/*
 * Runs the crypto_backup command in a terminal against a simulated radio that holds a data area of
 * 20480 bytes, and checks the printed text, the exit code, the file and the area. A backup goes
 * from the area to the file, and a restore goes back. Cases unlock the storage first, since a
 * create is refused without it, and then set faults on the channel to make a chosen step fail.
 */
#include <gmock/gmock.h>

#include "applications/services/intercom/intercom.h"
#include "sim/device.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/terminal.h"
#include "tests/unit/harness/volumes.h"

namespace {

using testing::AllOf;
using testing::HasSubstr;

constexpr char kFile[] = "/bkp/crypto_backup.bin";

// Wants the message and the exit code together, so a right text with a wrong code does not pass.
auto succeeds_with(const char* text) {
    return AllOf(HasSubstr(text), HasSubstr("RET: 0\r\n"));
}

auto fails_with(const char* text) {
    return AllOf(HasSubstr(text), HasSubstr("RET: 1\r\n"));
}

struct CryptoBackup : testing::Test {
    CryptoBackup() {
        test::start_system();
        terminal.emplace();
        // The simulated area is filled with random bytes, so a shifted or missing piece shows in a
        // comparison.
        model.set_area(original);
        // A run opens its channel only on a link that is up.
        const daxo::Record<Intercom> intercom{RECORD_INTERCOM};
        EXPECT_TRUE(test::wait_until([&] {
            return daxo::read_state<IntercomStatus>(intercom_get_state(intercom)) ==
                   IntercomStatusOk;
        }));
    }

    void unlock() {
        terminal->run("sysctl debug 1");
        terminal->run("sysctl storage_bkp_unlock 1");
    }

    std::string run(const std::string& words) { return terminal->run("crypto_backup " + words); }

    sim::BackupChannel& model = test::device().radio.backup;
    const std::string original = test::random_bytes(20480);
    std::optional<test::Terminal> terminal;
};

TEST_F(CryptoBackup, CreatesVerifiesRestoresAndRemoves) {
    EXPECT_THAT(run("make"), HasSubstr("Cmd list:\r\n\tcreate\t\t - create user_data NWP\r\n"));
    EXPECT_THAT(run("create"), fails_with("Failed to create to /bkp/crypto_backup.bin"));
    unlock();
    EXPECT_THAT(run("create"), succeeds_with("Data successfully created to"));
    // Compared as a plain condition, so that a mismatch does not print 20480 random bytes.
    EXPECT_TRUE(test::read_file(kFile) == original);
    EXPECT_THAT(run("verify"), succeeds_with("Data verification successful"));

    std::string changed = original;
    // A single changed bit in the last byte shows that the verify reads to the very end.
    changed.back() ^= 1;
    model.set_area(changed);
    EXPECT_THAT(run("verify"), fails_with("Data verification failed"));
    // The file from the first create is still there and is not overwritten. The restore below then
    // brings back the old contents from it.
    EXPECT_THAT(run("create"), fails_with("Failed to create to"));
    EXPECT_THAT(run("restore"), succeeds_with("\rProgress: 100%, write: 20480 bytes\r\n"));
    EXPECT_TRUE(model.area() == original);

    // Only "Yes" with a capital letter removes the file.
    EXPECT_THAT(run("remove yes"), fails_with("Deleting this file"));
    EXPECT_TRUE(test::read_file(kFile));
    EXPECT_THAT(run("remove Yes"), succeeds_with("removed successfully"));
    EXPECT_THAT(run("verify"), fails_with("Failed to read data from file"));
}

TEST_F(CryptoBackup, LeavesTheAreaAloneUnlessTheFileIsWhole) {
    unlock();
    EXPECT_THAT(run("restore"), fails_with("Failed to read data from /bkp"));
    // One byte short of the 20480, so the restore must refuse it before it touches the area.
    test::write_file(kFile, std::string(20479, 'x'));
    EXPECT_THAT(run("restore"), fails_with("Failed to read data from /bkp"));
    EXPECT_TRUE(model.area() == original);
}

TEST_F(CryptoBackup, NamesTheStepThatWentWrong) {
    unlock();
    // The skip lets that many answers through before the fault: with none the initialization
    // fails, and with 1 the step after it. One lost piece leaves 19968 of 20480 bytes, so a piece
    // has 512.
    const std::pair<sim::ChannelFault, const char*> reads[] = {
        {{.silent = true}, "NWP initialization timeout"},
        {{.delay = 16s}, "NWP initialization timeout"},
        {{.size = 523}, "NWP initialization timeout"},
        {{.bytes = {{0, 7}}}, "NWP initialization timeout"},
        {{.bytes = {{0, 6}}}, "NWP initialization failed"},
        {{.silent = true, .skip = 1}, "User data read timeout"},
        {{.bytes = {{8, 1}}, .skip = 9, .count = 1}, "received only 19968 bytes"},
        {{.silent = true, .skip = 42}, "NWP deinitialization timeout"},
    };
    for (const auto& [fault, error] : reads) {
        model.fault = fault;
        EXPECT_THAT(run("create"), HasSubstr(error));
        daxo_delay_ms(2000);  // The late answer comes with nobody waiting.
        // A failed create leaves no file, which would also make the next create in this loop fail
        // for the wrong reason.
        EXPECT_FALSE(test::read_file(kFile));
    }

    test::write_file(kFile, original);
    // The initialization, the wipe and 40 pieces of 512 bytes make 42 answers, so a skip of 1 hits
    // the wipe, 20 a write and 42 the deinitialization.
    const std::pair<sim::ChannelFault, const char*> writes[] = {
        {{.bytes = {{0, 6}}, .skip = 1}, "User data wipe failed"},
        {{.silent = true, .skip = 20, .count = 1}, "User data write timeout"},
        {{.bytes = {{0, 6}}, .skip = 42}, "NWP deinitialization failed"},
    };
    for (const auto& [fault, error] : writes) {
        // Replaces the whole fault, so no skip or count is left over from the case before.
        model.fault = fault;
        EXPECT_THAT(run("restore"), fails_with(error));
    }
}

TEST_F(CryptoBackup, DataIsNotMistakenForARefusal) {
    unlock();
    model.fault = {.bytes = {{0, 0}}, .skip = 1, .count = 1};  // A data record wakes the reader.
    EXPECT_THAT(run("create"), succeeds_with("successfully created"));
}

TEST_F(CryptoBackup, RefusesASecondRunAtTheSameTime) {
    unlock();
    model.fault = {.delay = 1s, .count = 1};
    // After 200 ms the first command is still waiting for an answer that takes 1 s, so the second
    // one meets it running.
    terminal->type("crypto_backup create\r", 200ms);  // It waits for the late answer by then.
    EXPECT_THAT(test::Terminal{}.run("crypto_backup verify"), fails_with("already running"));
    // The refused second run must not have disturbed the first.
    EXPECT_THAT(terminal->until_prompt(), succeeds_with("successfully created"));
}

}  // namespace
