/*
 * Captures what the logger writes in a string and checks line framing, level filtering, handler
 * order and output from interrupts. The fixture adds a handler before each test and removes it
 * afterwards by passing an equal pair of function and context, so a test's text holds what was
 * logged during that test.
 */
#include <gmock/gmock.h>

#include "tests/unit/harness/interrupt.h"
#include "tests/unit/harness/kernel.h"

namespace {

void append(const uint8_t* data, size_t size, void* text) {
    static_cast<std::string*>(text)->append(data, data + size);
}

struct Log : testing::Test {
    Log() { daxo_log_add_handler({append, &text}); }
    ~Log() override { daxo_log_remove_handler({append, &text}); }

    std::string text;
};

TEST_F(Log, FramesTheLinesThatPassTheLevel) {
    // Reaches tick 1000 exactly, so the time stamp can be compared as text. The tick must not be
    // past 1000 yet, as the subtraction is unsigned.
    daxo_delay_tick(1000 - daxo_get_tick());
    DAXO_LOG_D("Tag", "hidden");
    DAXO_LOG_I("Storage", "%d files", 3);
    EXPECT_EQ(text, "1000 \033[0;32m[I][Storage] \033[0m3 files\r\n");

    DaxoLogLevel level;
    EXPECT_FALSE(daxo_log_level_from_string("Info", &level));
    // Asserted, since level has no value until a name is accepted.
    ASSERT_TRUE(daxo_log_level_from_string("trace", &level));
    daxo_log_set_level(level);
    DAXO_LOG_T("Tag", "%s", "");
    EXPECT_THAT(text, testing::EndsWith(" \033[0;35m[T][Tag] \033[0m\r\n"));

    daxo_log_set_level(DaxoLogLevelDefault);
    EXPECT_EQ(daxo_log_get_level(), DaxoLogLevelInfo);
}

TEST_F(Log, CallsEachHandlerOnceNewestFirst) {
    const DaxoLogHandler marker{
        [](const uint8_t*, size_t, void* out) { append((uint8_t*)"|", 1, out); }, &text};
    EXPECT_TRUE(daxo_log_add_handler(marker));
    EXPECT_FALSE(daxo_log_add_handler(marker));
    // The marker is the newer handler, so its bar precedes each number; the last 0 comes after its
    // removal and has none.
    daxo_log_puthex32(0x2A);
    daxo_log_putu32(UINT32_MAX);
    EXPECT_TRUE(daxo_log_remove_handler(marker));
    EXPECT_FALSE(daxo_log_remove_handler(marker));
    daxo_log_puthex32(0);
    EXPECT_EQ(text, "|2a|42949672950");
}

TEST_F(Log, TakesOnlyRawOutputFromInterruptsAndOnlyBetweenLines) {
    test::Interrupt interrupt([] {
        DAXO_LOG_E("Tag", "line");
        daxo_log_puts("raw");
    });
    interrupt.raise();
    EXPECT_EQ(text, "raw");

    const DaxoLogHandler interrupter{
        [](const uint8_t*, size_t, void* self) { static_cast<test::Interrupt*>(self)->raise(); },
        &interrupt};
    daxo_log_add_handler(interrupter);
    daxo_log_puts(" thread");
    // The interrupter runs before the text handler, in the middle of the thread's output. The
    // interrupt's own "raw" is dropped there, so the word stands in the text once.
    daxo_log_remove_handler(interrupter);
    EXPECT_EQ(text, "raw thread");
}

}  // namespace
