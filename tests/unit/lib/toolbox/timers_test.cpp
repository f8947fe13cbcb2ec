#include "lib/toolbox/timers.h"

#include "tests/unit/harness/kernel.h"

namespace {

TEST(ToolboxTimers, ExpireOnTimeEvenAcrossAWrap) {
    const CoarseTimer timer = coarse_timer_create(10);
    daxo_delay_tick(9);
    EXPECT_FALSE(coarse_timer_is_expired(timer));
    daxo_delay_tick(1);
    EXPECT_TRUE(coarse_timer_is_expired(timer));
    EXPECT_EQ(coarse_timer_get_elapsed(timer), 10u);
    EXPECT_FALSE(coarse_timer_is_expired({UINT32_MAX - 5, daxo_get_tick() + 100}));

    const CoarseTimer spin = coarse_timer_create(0);
    EXPECT_FALSE(precise_timer_wait_for(precise_timer_create(3000), [] { return false; }));
    EXPECT_EQ(coarse_timer_get_elapsed(spin), 3u);
}

TEST(ToolboxTimers, AConditionCountsOnlyBeforeTheDeadline) {
    EXPECT_FALSE(precise_timer_wait_for(precise_timer_create(0), [] { return true; }));
    EXPECT_TRUE(precise_timer_wait_for(precise_timer_create(26'843'544), [] { return true; }));
    EXPECT_DEATH(precise_timer_create(26'843'545), "CRASH");
}

}  // namespace
