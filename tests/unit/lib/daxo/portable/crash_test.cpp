/*
 * Provokes three kinds of crash in child processes, where each must end in a report and a reboot.
 * The patterns fix the report's text, so a change of its layout has to be made here too.
 */
#include "tests/unit/harness/interrupt.h"
#include "tests/unit/harness/kernel.h"

namespace {

TEST(Crash, FailedCheckPrintsTheWholeReportAndReboots) {
    EXPECT_DEATH(daxo_check(daxo_get_tick() == 123456),
                 "\r\n\033\\[0;31m\\[CRASH\\]\\[Test\\] daxo_check failed"
                 "\r\n\tr0 : .*\r\n\tr1 : .*\r\n\tr10 : .*\r\n\tr11 : .*\r\n\tlr : .*"
                 "\r\n\tstack watermark: .*\r\n\t     heap total: .*\r\n\t      heap free: .*"
                 "\r\n\t heap watermark: .*\r\n\n\r\nRebooting system\\.\r\n\033\\[0m\r\n"
                 ".*The device was reset");
}

TEST(Crash, NamesTheInterruptThatUsedTheHeap) {
    EXPECT_DEATH(test::in_interrupt([] { pvPortMalloc(1); }),
                 "\\[CRASH\\]\\[ISR LPTIM1\\] memmgt in ISR.*Rebooting");
}

[[gnu::noinline]] int descend(int depth) {
    volatile int frame = depth;
    // Adding after the call keeps this from becoming a loop, so each level uses stack until memory
    // runs out.
    return depth == INT32_MAX ? 0 : descend(depth + 1) + frame;
}

TEST(Crash, EndlessRecursionEndsInTheCrashPath) {
    EXPECT_DEATH(descend(0), "Mem fault.*\\[CRASH\\]\\[ISR MemMgmt\\] MemManage.*Rebooting");
}

}  // namespace
