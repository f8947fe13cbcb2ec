/*
 * Boots the simulated system and drives the focus timer as a user, a peer or the passing of time
 * would, then reads back the displays' texts and the timer's state. SetUp comes first, since it
 * opens the records that the other methods use. Key presses, offered snapshots, passing time and a
 * completed switch change each end by settling, so a test reads the result and not a step on the
 * way; setting the clock or moving the switch alone does not wait.
 */
#include "tests/unit/applications/main/vesk/app_fixture.h"

#include "applications/main/vesk/vesk.h"
#include "applications/services/gui/widget_class.h"
#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"
#include "tests/unit/applications/services/gui/samples.h"
#include "tests/unit/harness/volumes.h"

namespace test {

namespace {

/// How often the timer service looks at the clock.
constexpr uint32_t kTimerPollMs = 34;

/// Whether every thread but the caller and the idle one waits for something.
bool is_quiet() {
    const daxo::Owned<DaxoThreadList, daxo_thread_list_free> threads{daxo_thread_list_alloc()};
    daxo_thread_enumerate(threads);
    const DaxoThreadId self = daxo_thread_get_current_id();
    for (size_t i = 0; i < daxo_thread_list_size(threads); ++i) {
        const DaxoThreadListItem& item = *daxo_thread_list_get_at(threads, i);
        // An idle thread does not block, so counting it could keep this false for good.
        if (item.thread == self || item.priority == DaxoThreadPriorityIdle) continue;
        if (std::string_view(item.state) == "Ready") return false;
    }
    return true;
}

}  // namespace

void FocusApp::settle() {
    // A failed ASSERT leaves only this function: the caller goes on, with the test marked as
    // failed.
    ASSERT_TRUE(wait_until(is_quiet)) << "the device stays busy";
}

void FocusApp::SetUp() {
    // Put in place before the boot, so that whatever looks for it during start-up finds it.
    put_on_image("/ext/apps_data/power_on/done.txt", "");
    start_system();
    timer = static_cast<VeskTimer*>(daxo_record_open(RECORD_VESK_TIMER));
    input = static_cast<Input*>(daxo_record_open(RECORD_INPUT));
    gui = static_cast<Gui*>(daxo_record_open(RECORD_GUI));
    ASSERT_TRUE(wait_until([&] { return is_at_start(); })) << back();
    start_system_at_rest();
}

void FocusApp::press(InputKey key, int times) {
    while (times-- > 0) {
        input_key_toggle(input, key);
        // Settling after each press lets the app act on one key before the next arrives.
        settle();
    }
}

void FocusApp::offer(const VeskTimerSnapshot& snapshot) {
    vesk_timer_set_snapshot(timer, &snapshot);
    settle();
}

void FocusApp::pass(std::chrono::milliseconds time) {
    set_rtc_by(time);
    // The clock jumps first, then one polling period passes for the timer service to notice: a
    // pass of 60 s costs the test about 34 ms.
    daxo_delay_ms(kTimerPollMs);
    settle();
}

void FocusApp::set_rtc_by(std::chrono::milliseconds time) {
    const DateTimeMs then =
        datetime_timestamp_ms_to_datetime(daxo_hal_rtc_get_timestamp_ms() + time.count());
    ASSERT_TRUE(daxo_hal_rtc_set_datetime(&then));
}

void FocusApp::move_switch(InputSwitchPosition position) {
    device().radio.input.set_switch(sim::InputChannel::Position(position));
}

void FocusApp::switch_to(InputSwitchPosition position) {
    // Marked before the switch moves, so that an earlier start's line in the console is not taken
    // for this one.
    const size_t seen = console().size();
    move_switch(position);
    if (position == InputSwitchPositionOff) {
        ASSERT_TRUE(wait_until([] { return !daxo_record_exists(RECORD_VESK_APP); }));
    } else {
        const auto started = [&] {
            return console().find("Starting Vesk", seen) != std::string::npos;
        };
        ASSERT_TRUE(wait_until(started));
        ASSERT_TRUE(wait_until([&] { return is_at_start(); })) << back();
    }
    settle();
}

std::string FocusApp::texts(GuiDisplayId display) {
    // The lock is held until the string is built, so the widgets can't change during the walk.
    const GuiLock lock{gui};
    return texts_in(gui_get_root(gui, GuiLayerIdMain, display));
}

testing::AssertionResult FocusApp::front_comes_to(const std::string& text) {
    if (wait_until([&] { return front() == text; })) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the front shows " << front();
}

testing::AssertionResult FocusApp::back_comes_to(const std::string& text) {
    if (wait_until([&] { return back() == text; })) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the back shows " << back();
}

VeskTimerPreset FocusApp::preset(VeskTimerProfileId id) {
    VeskTimerPreset preset;
    vesk_timer_get_preset(timer, id, &preset);
    return preset;
}

VeskTimerState FocusApp::state() {
    VeskTimerRunInfo info;
    vesk_timer_get_run_info(timer, &info);
    return info.state;
}

VeskTimerSnapshotType FocusApp::snapshot_type() {
    VeskTimerSnapshot snapshot;
    vesk_timer_get_snapshot(timer, &snapshot);
    return snapshot.type;
}

void FocusApp::start_run(const VeskTimerConfig& config, const char* theme) {
    VeskTimerPreset preset{{"", true, false}, config, false};
    strcpy(preset.app_config.theme_name, theme);
    vesk_timer_set_preset(timer, VeskTimerProfileIdVesk, &preset);
    // The preset is stored before Start is pressed. Interval mode needs a second press to reach
    // work, the other modes one.
    press(InputKeyStart, config.mode == VeskTimerModeInterval ? 2 : 1);
    ASSERT_TRUE(wait_until([&] { return state() == VeskTimerStateWork; }));
}

VeskTimerSnapshot FocusApp::countdown(uint32_t left_s, const char* theme) {
    VeskTimerSnapshot snapshot{
        .type = VeskTimerSnapshotTypeSimple,
        .simple = {{"01234567-89ab-cdef-0123-456789abcdef", false}, left_s * 1000},
        .app_config = {"", true, false},
        .timestamp_ms = daxo_hal_rtc_get_timestamp_ms(),
    };
    strcpy(snapshot.app_config.theme_name, theme);
    return snapshot;
}

VeskTimerSnapshot FocusApp::not_started() {
    // Keeps the countdown's ID and current timestamp; the type alone marks it as not started.
    VeskTimerSnapshot snapshot = countdown(0);
    snapshot.type = VeskTimerSnapshotTypeNotStarted;
    return snapshot;
}

}  // namespace test
