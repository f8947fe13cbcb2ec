/*
 * Checks which app the desktop runs as the switch moves, as apps are requested and as commands are
 * typed, on a fully started system with simulated hardware. The fixture boots with the switch at
 * Off, waits until the app for that position runs, and remembers how long the console log is. The
 * cases then move the switch or call the desktop and the loader, and judge the outcome by the
 * running app's name, by log lines counted from that mark and by the displays' pictures. Several
 * cases raise thread priorities for a moment to fix the order in which the services get to run.
 */
#include "applications/services/desktop/desktop.h"

#include <gmock/gmock.h>

#include <algorithm>

#include "applications/services/gui/gui.h"
#include "applications/services/input/input.h"
#include "applications/services/loader/loader.h"
#include "sim/device.h"
#include "tests/unit/harness/terminal.h"
#include "tests/unit/harness/volumes.h"

namespace {

using testing::StartsWith;
using Position = sim::InputChannel::Position;

constexpr char kMarker[] = "/ext/apps_data/power_on/done.txt";
constexpr char kSoftOff[] = "Software Power Off";

/// The whole system of a device that has been started before, with the switch at Off.
class DesktopTest : public testing::Test {
protected:
    // The marker file and the switch position have to be in place before the system starts,
    // because the services read them from then on. The records are opened last, when there are
    // services to provide them.
    void boot() {
        test::put_on_image(kMarker, "");
        controls.set_switch(Position::Off);
        test::start_system();
        loader = daxo::Record<Loader>{RECORD_LOADER};
        desktop = daxo::Record<Desktop>{RECORD_DESKTOP};
    }

    // Brings the device to a known rest: the app for Off runs and the start-up work is over. The
    // log level is raised before `seen` is taken, so `times_logged` counts only lines that a case
    // itself causes.
    void boot_and_settle() {
        boot();
        ASSERT_TRUE(comes(kSoftOff));
        test::start_system_at_rest();
        daxo_log_set_level(DaxoLogLevelDebug);
        seen = test::console().size();
    }

    /// Waits until the app of this name runs, or none does.
    bool comes(std::string_view name) {
        // The name is asked for anew at each try. An empty name means that no app runs, so
        // `comes("")` waits for the gap between two apps.
        return test::wait_until([&] {
            const daxo::String running;
            loader_get_application_name(loader, running);
            return running.view() == name;
        });
    }

    /// Null when no thread has this name.
    static DaxoThreadId thread_named(std::string_view name) {
        // The owner frees the list on both ways out. The thread id is copied from the item before
        // that, but it is only of use while the thread exists.
        const daxo::Owned<DaxoThreadList, daxo_thread_list_free> threads{daxo_thread_list_alloc()};
        daxo_thread_enumerate(threads);
        for (size_t i = 0; i < daxo_thread_list_size(threads); ++i) {
            const DaxoThreadListItem& item = *daxo_thread_list_get_at(threads, i);
            if (item.name == name) return item.thread;
        }
        return nullptr;
    }

    /// Waits until the input service reports the switch at `position`.
    static bool switch_reaches(InputSwitchPosition position) {
        const daxo::Record<Input> input{RECORD_INPUT};
        return test::wait_until([&] {
            return daxo::read_state<InputSwitchPosition>(input_get_switch_pos(input)) == position;
        });
    }

    // Counts the matches from `seen` to the end of the console. The search goes on one character
    // after each match, so overlapping matches count too: "aa" is found twice in "aaa".
    int times_logged(std::string_view text) const {
        int count = 0;
        for (size_t at = seen; (at = test::console().find(text, at)) != std::string::npos; ++at) {
            ++count;
        }
        return count;
    }

    sim::InputChannel& controls = test::device().radio.input;
    sim::Board& board = test::device().board;
    Loader* loader = nullptr;
    Desktop* desktop = nullptr;
    size_t seen = 0;
};

TEST_F(DesktopTest, ASlidingSwitchStartsOneAppAndAPinnedOneNone) {
    boot_and_settle();
    controls.set_switch(Position::Apps);
    // Long enough for the move to be noticed, yet too short for the desktop to settle on Apps. The
    // move to Custom then has to join the same interaction, so one start is logged and `apps_menu`
    // is never among them.
    daxo_delay_ms(80);
    controls.set_switch(Position::Custom);
    ASSERT_TRUE(test::wait_until(
        [&] { return times_logged("Starting application 'vesk' with args 'custom'") == 1; }));
    EXPECT_EQ(times_logged("Switch interaction started"), 1);
    EXPECT_EQ(times_logged("Starting application 'apps_menu'"), 0);

    // While the app is pinned, a move of the switch must start nothing. The wait for the input
    // service proves that the move was reported, and the pause after it gives the desktop time to
    // react wrongly.
    desktop_pin_current_app(desktop, true);
    controls.set_switch(Position::Off);
    ASSERT_TRUE(switch_reaches(InputSwitchPositionOff));
    daxo_delay_ms(500);
    desktop_pin_current_app(desktop, false);
    // Unpinning must not make up for the missed move either, so the count of interactions is still
    // one.
    daxo_delay_ms(500);
    EXPECT_EQ(times_logged("Switch interaction started"), 1);
}

TEST_F(DesktopTest, TheNewestRequestOutlastsALockAndTheSwitch) {
    boot_and_settle();
    loader_stop(loader);
    // The loader does not grant the lock at once after the stop, so it is asked until it does.
    // From here on no app can start until the case unlocks it.
    ASSERT_TRUE(test::wait_until([&] { return loader_lock(loader); }));

    // At the highest priority this thread keeps the desktop from taking requests between the
    // calls. Three requests are therefore still waiting when the fourth comes, and that one is
    // refused.
    daxo_thread_set_current_priority(DaxoThreadPriorityHighest);
    for (const char* text : {"one", "two", "kept"}) {
        EXPECT_TRUE(desktop_replace_current_app(desktop, "message", text));
    }
    EXPECT_FALSE(desktop_replace_current_app(desktop, "message", "one too many"));
    daxo_thread_set_current_priority(DaxoThreadPriorityNormal);
    controls.set_switch(Position::Apps);
    ASSERT_TRUE(switch_reaches(InputSwitchPositionApps));
    daxo_delay_ms(2000);  // Long enough for the desktop to settle on it.
    loader_unlock(loader);
    EXPECT_TRUE(comes("Message"));
    // One start in all: "one" and "two" were replaced by "kept", and the move to Apps, made while
    // the loader was locked, did not displace it.
    EXPECT_EQ(times_logged("Starting application"), 1);
    EXPECT_EQ(times_logged("with args 'kept'"), 1);
}

TEST_F(DesktopTest, StartsNothingUntilThePositionIsKnown) {
    // Set before the boot, so that the very first report of the switch's position is late.
    controls.fault.delay = 1200ms;
    boot();
    // Some app already runs before the position is known. Once it is stopped, none may follow and
    // the loader must stay unlocked until the late report brings the app for Off.
    ASSERT_TRUE(test::wait_until([&] { return loader_stop(loader) == LoaderStatusOk; }));
    ASSERT_TRUE(comes(""));
    daxo_delay_ms(200);
    EXPECT_FALSE(loader_is_locked(loader));
    EXPECT_TRUE(comes(kSoftOff));
}

TEST_F(DesktopTest, UncoversAnAppThatCannotBeStopped) {
    boot_and_settle();
    const daxo::Record<Gui> gui{RECORD_GUI};
    {
        // A white widget on the top layer lights every part of the front display. Should the
        // desktop leave its cover up, some bytes of the picture would stay at 0, which the check
        // of the minimum below would notice.
        const GuiLock lock{gui};
        Widget* white = widget_alloc(gui_get_root(gui, GuiLayerIdTop, GuiDisplayIdFront));
        widget_set_background_color(white, color_hex_to_rgb(0xFFFFFF));
    }
    loader_stop(loader);
    ASSERT_TRUE(comes(""));

    // Halted before its first instruction, an app has no signal handler. The loader starts it at
    // the app's own priority and may share its turn with it at the next tick, so the loader is
    // raised with this case until the app is suspended: no thread of the app's priority runs in
    // between.
    const DaxoThreadId loader_thread = thread_named("LoaderSrv");
    ASSERT_NE(loader_thread, nullptr);
    daxo_thread_set_current_priority(DaxoThreadPriorityHighest);
    daxo_thread_set_running_priority(loader_thread, DaxoThreadPriorityHighest);
    ASSERT_EQ(loader_start(loader, "message", nullptr, nullptr), LoaderStatusOk);
    const DaxoThreadId message = thread_named("Message");
    ASSERT_NE(message, nullptr);
    // A suspended app cannot get as far as installing its signal handler, so each later request to
    // stop it fails. Only now may the priorities go back to normal.
    daxo_thread_suspend(message);
    daxo_thread_set_running_priority(loader_thread, DaxoThreadPriorityNormal);
    daxo_thread_set_current_priority(DaxoThreadPriorityNormal);

    desktop_replace_current_app(desktop, "soft_off", nullptr);
    // Two such lines show that the desktop tried again after the first failure.
    EXPECT_TRUE(test::wait_until([&] { return times_logged("no signal handler installed") >= 2; }));
    EXPECT_TRUE(test::wait_until([&] { return std::ranges::min(board.matrix.picture()) > 0; }));
    EXPECT_EQ(test::Terminal{}.run("loader kill"),
              "Failed to stop: update app to support signals\r\n");
}

TEST_F(DesktopTest, TheHeapIsSteadyOverManySwitches) {
    boot_and_settle();
    daxo_log_set_level(DaxoLogLevelError);
    const auto switch_apps = [&](int switches) {
        // Each round makes two switches, so an argument of 10 gives five rounds and 200 gives a
        // hundred. Each one is waited for, so that no request is replaced before its app has run.
        for (int i = 0; i < switches; i += 2) {
            desktop_replace_current_app(desktop, "message", "Hello");
            EXPECT_TRUE(comes("Message"));
            desktop_replace_current_app(desktop, "soft_off", nullptr);
            EXPECT_TRUE(comes(kSoftOff));
        }
    };
    // A few rounds before the span let whatever is allocated once and then kept be allocated
    // outside it.
    switch_apps(10);
    memmgr_heap_span_begin();
    switch_apps(200);
    memmgr_heap_span_end();
    // The app that runs at the end was made in the span; its successor is not.
    switch_apps(2);
    EXPECT_TRUE(test::span_given_back());
}

TEST_F(DesktopTest, AWipeHoldsItsMaskOnlyWhilePlaying) {
    boot_and_settle();
    const DaxoThreadId desktop_thread = thread_named("DesktopSrv");
    ASSERT_TRUE(desktop_thread);

    // The mask's own picture of the front alone is 72 x 16 pixels of four bytes.
    constexpr size_t kMaskPicture = 72 * 16 * 4;
    memmgr_heap_enable_thread_trace(desktop_thread);
    // The limits are 4608 bytes for the picture and an eighth of that, 576, for the rest. Going
    // above the first shows that the mask exists during the wipe; falling below the second shows
    // that it was freed afterwards.
    const auto held = [&] { return memmgr_heap_get_thread_memory(desktop_thread); };
    // Each position differs from the one before, Off, Apps and then Settings, so each round causes
    // a wipe of its own.
    for (const Position position : {Position::Apps, Position::Settings}) {
        controls.set_switch(position);
        EXPECT_TRUE(test::wait_until([&] { return held() > kMaskPicture; }));
        EXPECT_TRUE(test::wait_until([&] { return held() < kMaskPicture / 8; })) << held();
    }
    memmgr_heap_disable_thread_trace(desktop_thread);
}

TEST_F(DesktopTest, TheCommandsOpenKillAndShow) {
    boot_and_settle();
    test::Terminal terminal;
    EXPECT_THAT(terminal.run("loader"), StartsWith("Usage:\r\nloader <cmd> <args>\r\n"));
    EXPECT_EQ(terminal.run("loader open"), "No application provided\r\n");
    // The quotes belong to the command line and not to the name. Of the spaces around the
    // arguments none is left, while the one between the two words stays.
    terminal.run("loader open \"Message\"  two words ");
    EXPECT_TRUE(comes("Message"));
    EXPECT_EQ(times_logged("Starting application 'Message' with args 'two words'"), 1);

    // Taken once the picture has stopped changing, because it is compared for equality after the
    // image has gone.
    const auto before = test::settled([&] { return board.oled.picture(); });
    // The command keeps the image up until Ctrl+C, so no prompt is waited for here.
    terminal.type("display show back /ext/apps_assets/shared/images/error_back_11x11.image\r", 0ms);
    EXPECT_TRUE(test::wait_until([&] { return board.oled.picture() != before; }));
    terminal.type_until("\003", ">: ");
    EXPECT_TRUE(test::wait_until([&] { return board.oled.picture() == before; }));
    // The marker is an existing but empty text file, so the path is found and only its use as an
    // image fails.
    EXPECT_THAT(terminal.run(std::string("display show back ") + kMarker),
                StartsWith("Error! Unable to set"));

    EXPECT_EQ(terminal.run("loader kill"), "App stopped successfully\r\n");
    // With the switch still at Off, the desktop fills the gap left by the kill with the app for
    // that position.
    EXPECT_TRUE(comes(kSoftOff));
}

}  // namespace
