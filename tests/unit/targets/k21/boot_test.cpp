#include <unistd.h>

#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal.h"
#include "targets/k21/src/service_runner.h"
#include "tests/unit/harness/kernel.h"

namespace {

std::string events;

void note(const char* event) {
    events += std::string(event) + "@" + daxo_thread_get_appid(daxo_thread_get_current_id()) + " ";
}

int32_t needy_service(void*) {
    note("waits");
    daxo_record_open("late");
    note("goes on");
    for (;;) daxo_delay_tick(DaxoWaitForever);
}

void late_hook() {
    note("hook");
    daxo_record_create("late", &events);
}

TEST(Boot, ServiceMayWaitForAHookWhoseThreadThenFreesItself) {
    static constexpr PellarnInternalOnStartHook kHook{late_hook, 1024};
    size_t free_before = 0;
    const auto init = [&] {
        run_service({needy_service, "NeedySrv", "needy", 1024});
        free_before = memmgr_get_free_heap();
        run_startup_hook(kHook);
        note("done");
        EXPECT_EQ(memmgr_get_free_heap(), free_before);
    };
    test::Thread(init, DaxoThreadPriorityInit, "driver");
    EXPECT_EQ(events, "waits@needy hook@driver goes on@needy done@driver ");
}

TEST(Boot, FailedHandOverToTheUpdateEndsInANormalBoot) {
    static sim::Time start;
    test::set_reset_entry([] {
        test::set_reset_entry([] {
            start = test::device().machine.clock.now() - start;
            fprintf(stderr, "second reset after %ld0 ms\n", long(start / 10ms));
            test::device().machine.console.listen([](std::string_view) {
                if (test::console().ends_with("Startup complete\r\n")) _exit(1);
            });
            firmware_main();
        });
        start = test::device().machine.clock.now();
        firmware_main();
    });
    daxo_hal_nvm_set_boot_mode(DaxoHalNvmBootModeUpdate);
    EXPECT_DEATH(daxo_hal_power_reset(),
                 "second reset after 2[0-9]0 ms.*Boot mode 0.*Startup complete");
}

}  // namespace
