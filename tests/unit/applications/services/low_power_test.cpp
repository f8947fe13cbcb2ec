#include "applications/services/low_power/low_power.h"

#include "tests/unit/harness/kernel.h"

namespace {

TEST(LowPower, SleepsOnlyWhileNoLockIsHeld) {
    test::start_system_at_rest();
    daxo_log_set_level(DaxoLogLevelDebug);
    const daxo::Record<LowPower> low_power{RECORD_LOW_POWER};

    const struct {
        void (*request)(LowPower*);
        bool sleeps, wakes;
    } steps[] = {
        {low_power_lock, false, false},   {low_power_unlock, false, false},
        {low_power_unlock, true, false},  // the lock that it starts with
        {low_power_unlock, false, false}, {low_power_lock, false, true},
        {low_power_unlock, true, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(&step - steps);
        const size_t seen = test::console().size();
        step.request(low_power);
        const auto logged = [&](const char* text) {
            return test::console().find(text, seen) != std::string::npos;
        };
        if (step.sleeps || step.wakes) {
            EXPECT_TRUE(
                test::wait_until([&] { return logged(step.sleeps ? "Sleeping" : "Awake"); }));
        } else {
            daxo_delay_ms(200);  // Time to do what it should not.
        }
        EXPECT_EQ(logged("Sleeping"), step.sleeps);
        EXPECT_EQ(logged("Awake"), step.wakes);
    }
}

}  // namespace
