#include <random>

#include "applications/main/vesk/vesk.h"
#include "tests/unit/applications/main/vesk/app_fixture.h"
#include "tests/unit/harness/screen.h"

namespace test {
namespace {

class FocusAppSoak : public FocusApp {
protected:
    void act() {
        constexpr InputKey kKeys[] = {InputKeyUp, InputKeyUp,    InputKeyDown,  InputKeyOk,
                                      InputKeyOk, InputKeyStart, InputKeyStart, InputKeyBack};
        const uint32_t choice = below(200);
        if (choice < 182) {
            input_key_toggle(input, kKeys[below(std::size(kKeys))]);
        } else if (choice < 195) {
            set_rtc_by(below(8) == 0 ? -1s * below(60) : 1s * below(3000));
        } else if (choice < 199) {
            const VeskTimerSnapshot snapshot = any_snapshot();
            vesk_timer_set_snapshot(timer, &snapshot);
        } else {
            move_switch(InputSwitchPosition(below(below(3) == 0 ? InputSwitchPositionMAX : 2)));
        }
        // Mostly too fast for a hand, so that the threads meet; now and then a scene may time out.
        daxo_delay_tick(below(400) == 0 ? 2500 : below(12));
    }

    /// At a start scene that has just been built, with nothing left to save or to send.
    size_t free_heap_at_rest() {
        // The last acts may have left a scene that times out, a save or a send, and a peer's run
        // may keep the app at Off: none of them has a sign of its end.
        daxo_delay_ms(3000);
        move_switch(InputSwitchPositionOff);
        daxo_delay_ms(2000);
        switch_to(InputSwitchPositionVesk);
        EXPECT_EQ(state(), VeskTimerStateIdle);
        return test::free_heap_without_images();
    }

private:
    uint32_t below(uint32_t limit) { return random_() % limit; }

    VeskTimerSnapshot any_snapshot() {
        constexpr const char* kThemes[] = {"vesk", "keep_out", "on_call", "", "../x", "none"};
        VeskTimerSnapshot snapshot =
            countdown(below(2) * below(4000), kThemes[below(std::size(kThemes))]);
        snapshot.type = VeskTimerSnapshotType(below(VeskTimerSnapshotTypeMax));
        snapshot.simple.common.is_paused = below(4) == 0;
        snapshot.app_config.is_show_work_only_enabled = below(2);
        if (snapshot.type == VeskTimerSnapshotTypeInterval) {
            const uint32_t cycles = 2 + below(2) * below(34);
            snapshot.interval.config = {300'000, 300'000, cycles, below(3) == 0};
            snapshot.interval.state = {below(2 * cycles - 1), 300'000, below(2) * below(300'000)};
        }
        return snapshot;
    }

    std::mt19937 random_{2026};
};

TEST_F(FocusAppSoak, TwentyThousandRandomActsLeaveTheHeapSteady) {
    allow_device_time(1h);
    std::vector<size_t> free_heap;
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 5000; ++i) act();
        free_heap.push_back(free_heap_at_rest());
    }
    // The first round loads the fonts. Another service may be half-way through some work of its own
    // at any one instant, so the heap is given the time to come back.
    EXPECT_TRUE(test::wait_until([&] {
        return memmgr_get_free_heap() + 1024 >= free_heap.front();
    })) << testing::PrintToString(free_heap);

    for (const char* seen : {"Work -> Rest", "Rest -> Work", "Finalized", "Interval override"}) {
        EXPECT_NE(console().find(seen), std::string::npos) << seen;
    }
}

}  // namespace
}  // namespace test
