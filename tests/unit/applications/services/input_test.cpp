/*
 * Drives the input service through the simulated radio's controls, the `input` command and direct
 * calls, and judges the events that it publishes. The fixture subscribes to the event record and
 * stores each event together with its tick and the switch position read at that moment. A test
 * calls start() before it expects events, acts on the controls, and then collects the events as
 * short names with take(), which empties the list for the next step.
 */
#include "applications/services/input/input.h"

#include <gmock/gmock.h>

#include "sim/device.h"
#include "tests/unit/harness/terminal.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using Button = sim::InputChannel::Button;

class InputService : public testing::Test {
protected:
    /// Returns once the switch's first report has come, as the three events of its position's key,
    /// and leaves them out.
    void start() {
        test::start_system();
        input = daxo::Record<Input>{RECORD_INPUT};
        daxo_pubsub_subscribe(daxo::Record<DaxoPubSub>{RECORD_INPUT_EVENTS},
                              daxo::thunk<&InputService::on_event>, this);
        ASSERT_TRUE(test::wait_until([&] { return controls.is_open(); }));
        if (!controls.fault.silent) {
            ASSERT_EQ(take(3).size(), 3u);
        }
        // take() empties only `events`, so these two are cleared here to keep index 0 of the three
        // lists on the same event.
        times.clear();
        positions.clear();
    }

    void on_event(const void* message) {
        const auto& event = *static_cast<const InputEvent*>(message);
        events.push_back(event);
        times.push_back(daxo_get_tick());
        // Read inside the callback, so a test can tell whether the service had updated its
        // position before it published the event.
        positions.push_back(position());
    }

    InputSwitchPosition position() const {
        return daxo::read_state<InputSwitchPosition>(input_get_switch_pos(input));
    }

    /// The events since the last call, such as "OkPress", once `count` have come and the radio
    /// has sent all it had, with those that follow within 20 ms.
    std::vector<std::string> take(size_t count) {
        const sim::RadioLink& link = test::device().radio.link;
        EXPECT_TRUE(
            test::wait_until([&] { return events.size() >= count && link.next_output().empty(); }));
        // The extra 20 ms let surplus events show up, so a call with a count of 0 can prove that
        // nothing came.
        daxo_delay_ms(20);
        std::vector<std::string> names;
        for (const InputEvent& event : std::exchange(events, {})) {
            // Skipping the prefixes turns InputKeyOk and InputTypePress into "OkPress".
            names.push_back(std::string(input_get_key_name(event.key) + strlen("InputKey")) +
                            (input_get_type_name(event.type) + strlen("InputType")));
        }
        return names;
    }

    void hold(Button button, uint32_t ms) {
        controls.set_button(button, true);
        daxo_delay_ms(ms);
        controls.set_button(button, false);
    }

    sim::InputChannel& controls = test::device().radio.input;
    Input* input = nullptr;
    std::vector<InputEvent> events;
    std::vector<uint32_t> times;
    std::vector<InputSwitchPosition> positions;
};

TEST_F(InputService, DumpShowsAShortPressAndAHold) {
    start();
    test::Terminal terminal;
    // The CA bundle's parsing at the start keeps the processor busy for some 100 ms, and would
    // move the hold's events.
    ASSERT_TRUE(test::wait_for_console("Load CA bundle OK"));
    terminal.type_until("input dump\r", "Press CTRL+C to stop\r\n");

    hold(Button::Ok, 100);
    EXPECT_EQ(terminal.type_until("", "Release\r\n"), "key: InputKeyOk type: InputTypePress\r\n"
                                                      "key: InputKeyOk type: InputTypeShort\r\n"
                                                      "key: InputKeyOk type: InputTypeRelease\r\n");
    // At 700 ms the hold is past the Long event at 300 ms and the second Repeat at 600 ms, and it
    // ends before a third. A hold yields no Short.
    hold(Button::Back, 700);
    EXPECT_EQ(terminal.type_until("", "Release\r\n"),
              "key: InputKeyBack type: InputTypePress\r\n"
              "key: InputKeyBack type: InputTypeLong\r\n"
              "key: InputKeyBack type: InputTypeRepeat\r\n"
              "key: InputKeyBack type: InputTypeRepeat\r\n"
              "key: InputKeyBack type: InputTypeRelease\r\n");

    // The case hears the events after the command, or before it.
    ASSERT_TRUE(test::wait_until([&] { return events.size() >= 8; }));
    ASSERT_EQ(events.size(), 8u);
    for (size_t i = 0; i < events.size(); ++i) {
        // The first three events belong to one press and share a number; the five of the hold,
        // from index 3, carry the next one.
        EXPECT_EQ(events[i].sequence_number, events[0].sequence_number + (i >= 3));
    }
    EXPECT_NEAR(times[4] - times[3], 300, 2);
    EXPECT_NEAR(times[6] - times[3], 600, 2);
}

TEST_F(InputService, AClientThatDoesNotReadHoldsNothingUp) {
    start();
    test::Terminal terminal;
    // Parsing the CA bundle at the start keeps the processor busy for some 100 ms.
    ASSERT_TRUE(test::wait_for_console("Load CA bundle OK"));
    terminal.type_until("input dump\r", "Press CTRL+C to stop\r\n");
    // More lines than the terminal's pipe holds.
    for (size_t presses = 1; presses <= 400; ++presses) {
        // Nothing reads the terminal in this loop, so its output piles up while each press must
        // still deliver its three events within 100 ms.
        input_key_toggle(input, InputKeyLeft);
        ASSERT_TRUE(test::wait_until([&] { return events.size() == 3 * presses; }, 100ms));
    }
    EXPECT_EQ(events.size(), 1200u);
    // After the flood CTRL+C must still end the command and bring the prompt back, and the shell
    // must take another command.
    terminal.type_until("\x03", ">: ");
    EXPECT_THAT(terminal.run("input"), HasSubstr("Usage: input <command>"));
}

TEST_F(InputService, RecordsBecomeKeysOrAreDropped) {
    start();
    // The rows that yield keys have four bytes. With 2 in front, a third byte of 5 gives Up, while
    // 0 and 1 give Down. With 0 in front, the second byte tells the press (9) from the release
    // (0), so the BackShort row needs the BackPress row just before it.
    const std::pair<sim::Record, std::vector<std::string>> cases[] = {
        {{2, 0, 5, 0}, {"UpPress", "UpShort", "UpRelease"}},
        {{2, 0, 0, 0}, {"DownPress", "DownShort", "DownRelease"}},
        {{2, 0, 1, 0x80}, {"DownPress", "DownShort", "DownRelease"}},
        {{0, 9, 1, 0}, {"BackPress"}},
        {{0, 0, 1, 7}, {"BackShort", "BackRelease"}},
        {{0, 0, 3, 0}, {}},
        {{1, 0, 5, 0}, {}},
        {{3, 0, 0, 0}, {}},
        {{0, 0, 0}, {}},
        {{0, 0, 0, 0, 0}, {}},
    };
    for (const auto& [record, expected] : cases) {
        controls.send(record);
        EXPECT_EQ(take(expected.size()), expected) << testing::PrintToString(record);
    }
}

TEST_F(InputService, TogglesThatComeWhileTheLoopIsBusyAreEachAKey) {
    start();
    const std::vector<std::string> up = {"UpPress", "UpShort", "UpRelease"};
    const std::vector<std::string> ok = {"OkPress", "OkShort", "OkRelease"};
    const sim::Record turn_up = {2, 0, 5, 0};
    controls.send(turn_up);
    controls.send(turn_up);
    // Two equal records in a row must not merge into one turn: the first gives its full three
    // events before the second begins.
    EXPECT_EQ(take(6), (std::vector<std::string>{up[0], up[1], up[2], up[0], up[1], up[2]}));
    // Nothing lets the loop run between the two.
    test::Thread(
        [&] {
            input_key_toggle(input, InputKeyOk);
            input_key_toggle(input, InputKeyOk);
        },
        DaxoThreadPriorityHigh)
        .join();
    // If a request were kept only as a flag, the second toggle would vanish and three events would
    // come instead of six.
    EXPECT_EQ(take(6), (std::vector<std::string>{ok[0], ok[1], ok[2], ok[0], ok[1], ok[2]}));
}

TEST_F(InputService, SwitchPositionIsKnownBeforeItsKeyAndOutlastsTheTimeout) {
    controls.set_switch(sim::InputChannel::Position::Settings);
    start();
    // Longer than the 1500 ms within which an unreported switch counts as Vesk, so a timeout that
    // overwrote a reported position would show here.
    daxo_delay_ms(2000);
    EXPECT_EQ(position(), InputSwitchPositionSettings);

    controls.set_switch(sim::InputChannel::Position::Apps);
    EXPECT_THAT(take(3), ElementsAre("AppsPress", "AppsShort", "AppsRelease"));
    // `positions` was cleared in start(), so its front belongs to AppsPress, the first event of
    // the move.
    EXPECT_EQ(positions.front(), InputSwitchPositionApps);
}

TEST_F(InputService, AnUnreportedSwitchCountsAsVesk) {
    // Set before start(), which reads this flag to know that there is no first report to wait for.
    controls.fault.silent = true;
    start();
    EXPECT_TRUE(test::wait_until([&] { return position() == InputSwitchPositionVesk; }, 1500ms));
    EXPECT_THAT(take(0), ElementsAre());
}

TEST_F(InputService, SendPublishesExactlyOneEvent) {
    start();
    test::Terminal terminal;
    // One line lacks the type and the other has the key in lower case. Both get the help text, and
    // neither may publish, which the count of one event below confirms.
    for (const char* line : {"input send InputKeyOk", "input send inputkeyok InputTypeShort"}) {
        EXPECT_THAT(terminal.run(line), HasSubstr("\tsend <key> <type> - Inject input\r\n"));
    }
    EXPECT_EQ(terminal.run("input send InputKeyApps InputTypeShort").find("Usage"),
              std::string::npos);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].sequence_source, 1);
    EXPECT_EQ(events[0].sequence_number, 0u);
    EXPECT_THAT(take(1), ElementsAre("AppsShort"));
    // Injecting the Apps key publishes an event but leaves the known switch position as it was.
    EXPECT_EQ(position(), InputSwitchPositionVesk);
}

}  // namespace
