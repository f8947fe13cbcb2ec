#include "lib/daxo/core/startup.h"
#include "targets/k21/chip/memory_map.h"
#include "targets/k21/daxo_hal/daxo_hal.h"
#include "tests/unit/harness/kernel.h"

namespace {

void expect_fault_record_after_reboot(const char* text) {
    test::after_reset([=] {
        constexpr size_t kFaultWord = 4;
        const uintptr_t address = memory_at<uint32_t>(BKPSRAM_BASE)[kFaultWord];
        EXPECT_STREQ(reinterpret_cast<const char*>(address), text);
    });
}

TEST(Crash, FaultRecordSurvivesTheReboot) {
    expect_fault_record_after_reboot("daxo_check failed");
    daxo_check(false);
}

TEST(Crash, MessageInRamIsNotRecorded) {
    expect_fault_record_after_reboot("Check serial logs");
    daxo_crash(daxo::String("Built at run time").c_str());
}

TEST(Crash, HaltsWithTheDebugFlag) {
    daxo_hal_nvm_set_flag(DaxoHalNvmFlagDebug);
    EXPECT_DEATH(daxo_crash(), "\\[Test\\] Fatal Error.*System halted\\. Connect debugger for more "
                               "info.*The device has halted");
}

TEST(Crash, BeforeAnyThreadNamesMainAndNoStack) {
    test::set_reset_entry([] {
        daxo_init();
        daxo_hal_init_early();
        const auto print = [](const uint8_t* data, size_t size, void*) {
            fwrite(data, 1, size, stderr);
        };
        daxo_log_add_handler({print, nullptr});
        daxo_assert(false);
    });
    EXPECT_DEATH(daxo_hal_power_reset(),
                 "\\[main\\] daxo_assert failed.*lr : [0-9a-f]+\r\n\t     heap total: 2251264");
}

TEST(Crash, RebootsThoughALogHandlerCrashesToo) {
    const auto fail = [](const uint8_t*, size_t, void*) { daxo_crash("In the handler"); };
    expect_fault_record_after_reboot("malloc(0)");
    daxo_log_add_handler({fail, nullptr});
    pvPortMalloc(0);
}

}  // namespace
