/*
 * Runs small scripts in the JS runner and compares what they write to the console, covering the
 * console itself, timers, stub classes and input events. eval() also writes the value of the last
 * expression, and successive calls on one test::Script share state such as the count of timer IDs.
 * Where the console cannot show a result, call_native() passes a script value to C++ through
 * `__convert`. For input, a script keeps running while the test sends keys through a test::Screen.
 */
#include <gmock/gmock.h>

#include "applications/services/js_runner/app.h"
#include "applications/services/js_runner/js_runner.h"
#include "tests/unit/applications/services/js_runner/script.h"
#include "tests/unit/harness/screen.h"

namespace {

using testing::HasSubstr;

TEST(JsConsole, WritesEachArgumentWithItsSeverityAndSeparator) {
    test::Script script;
    // Each argument gets its own severity prefix, as in "W:1 W:[object Object]". A call without
    // arguments writes nothing, not even a line end, while an empty string still gives "I:" and a
    // line end.
    EXPECT_EQ(script.run_source("console.log(); console.log('a', 'b'); console.info('');"
                                "console.warn(1, {}); console.error([1, 2]);"),
              "a b\nI:\nW:1 W:[object Object]\nE:1,2\n");
}

uint32_t run_start;
// The names as logged, each with the milliseconds since "start".
std::vector<std::pair<std::string, uint32_t>> fired;

TEST(JsTimers, FireAfterTheirDelayWithATenMillisecondFloor) {
    // Judged on a quiet device: with no first-start animation drawing, and once the boot's work
    // is done (the script starts the system at rest).
    test::put_on_image("/ext/apps_data/power_on/done.txt", "");
    test::Script script;
    script.on_piece = [](const std::string& name) {
        // The piece "start" sets the zero point before its own entry is stored. That entry says
        // nothing about a timer and is erased later.
        if (name == "start") run_start = daxo_get_tick();
        fired.emplace_back(name, daxo_get_tick() - run_start);
    };
    test::write_file("/ext/test/delays.js", R"(
        console.log('start');
        for (const [name, delay] of [['zero', 0], ['minus', -5], ['text', '20'], ['nan', NaN],
                                     ['frac', 15.9], ['ten', 10], ['eleven', 11]]) {
            setTimeout(() => console.log(name), delay);
        }
        console.log('set');
    )");
    script.run_file("/ext/test/delays.js");
    fired.erase(fired.begin());
    ASSERT_FALSE(fired.empty());
    // Callbacks wait until the script's body has finished, so "set" must come before even the
    // shortest timer.
    ASSERT_EQ(fired.front().first, "set");
    // Each delay runs from its own call, made while the script ran from "start" to "set", and a
    // timer fires within a tick of 1 ms after its deadline. How long the loop took is the
    // interpreter's speed, which the benches judge, not this case.
    const uint32_t setting = fired.front().second;
    fired.erase(fired.begin());
    // In order of deadline, with equal ones in the order of their calls. Zero, a negative number,
    // NaN and the string '20' get the floor of 10 ms, so a string is not read as a number. 15.9
    // loses its fraction, and still comes after `eleven`, which was set later.
    const std::vector<std::pair<std::string, uint32_t>> expected{
        {"zero", 10}, {"minus", 10},  {"text", 10}, {"nan", 10},
        {"ten", 10},  {"eleven", 11}, {"frac", 15}};
    ASSERT_EQ(fired.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(fired[i].first, expected[i].first);
        // A timer is set after "start", so it can't fire sooner than its delay. If setting them
        // took 3 ms, `eleven` may come from 11 to 15 ms.
        EXPECT_GE(fired[i].second, expected[i].second) << fired[i].first;
        EXPECT_LE(fired[i].second, expected[i].second + setting + 1) << fired[i].first;
    }
}

TEST(JsTimers, IdsCountFromZeroAndOnlyANumberClearsOne) {
    test::Script script;
    // JavaScript's integer conversion turns both undefined and null into 0, so clearing by plain
    // conversion would stop the timer with ID 0, and "first" would not appear.
    EXPECT_EQ(script.eval("const first = setTimeout(() => console.log('first'), 10);"
                          "clearTimeout(undefined); clearTimeout(null); clearTimeout(99); first"),
              "0\nfirst\n");
    EXPECT_TRUE(test::wait_for_console("Interval with ID 99 is not found"));
    // Ticks come at 10, 20 and 30 ms, and the timeout at 35 ms clears the interval before a
    // fourth. The ID is 1 because the count goes on from the previous script.
    EXPECT_EQ(script.eval("const t = setInterval(() => console.log('tick'), 10);"
                          "setTimeout(() => clearInterval(t), 35); t"),
              "1\ntick\ntick\ntick\n");
    EXPECT_EQ(script.eval("clearTimeout()"), "E:Error: Wrong argument count\n");
    EXPECT_EQ(script.eval("setTimeout(() => {})"), "E:Error: Wrong argument count\n");
    // A delay beyond a signed 32-bit count of milliseconds waits as long as one can, and can be
    // cleared.
    static uint32_t waits_ms;
    // The second timer hands over the ID while `huge` still waits and clears it afterwards. In the
    // other order the lookup by ID would no longer find the timer.
    script.call_native("const huge = setTimeout(() => console.log('early'), 1e12);"
                       "setTimeout(() => { __convert(huge); clearTimeout(huge); }, 10);",
                       [](JSContext* context, JSValueConst id) {
                           uint32_t number = 0;
                           JS_ToUint32(context, &number, id);
                           const IntervalContext& timer =
                               js_runner_current_app()->interval.intervals.at(number);
                           waits_ms = daxo_event_loop_timer_get_interval(timer.timer->get());
                       });
    // This is 2^31 - 1: the delay of 1e12 was capped, not wrapped into a shorter one.
    EXPECT_EQ(waits_ms, 2147483647u);
    EXPECT_EQ(script.console, "");
}

TEST(JsTimers, AThrowingCallbackIsReportedAndTheIntervalGoesOn) {
    test::Script script;
    // The third call clears the interval before it throws, and its error is still reported. A
    // Symbol can't be converted to a string implicitly, so the report has to describe it.
    EXPECT_EQ(script.run_source("let n = 0; const t = setInterval(() => {"
                                "  if (++n == 3) clearInterval(t); throw Symbol('t'); }, 10);"),
              "E:Uncaught: E:Symbol(t)\nE:Uncaught: E:Symbol(t)\nE:Uncaught: E:Symbol(t)\n");
}

TEST(JsTimers, ACallbackThatClearsItselfAndStartsAnotherKeepsTheRun) {
    test::Script script;
    // For a moment no timer is left. The run may be judged finished only once the callback has
    // returned, or "later" would be lost.
    EXPECT_EQ(script.run_source("const t = setInterval(() => { clearInterval(t);"
                                "  setTimeout(() => console.log('later'), 10); }, 10);"),
              "later\n");
}

TEST(JsStubs, ConstructOnlyWithNew) {
    test::Script script;
    EXPECT_EQ(script.eval("[new AbortController(), new DOMException(), new FormData()]"
                          ".every(o => typeof o == 'object')"),
              "true\n");
    EXPECT_EQ(script.eval("FormData()"),
              "E:TypeError: Class constructor cannot be invoked without 'new'\n");
}

class JsInput : public testing::Test {
protected:
    void SetUp() override { test::start_system(); }

    /// Runs a script that listens until `stop` and returns what it logged.
    std::string listen_while(const std::function<void(test::Screen&)>& act) {
        // The release of Start unbinds the handler, which lets the script end. `act` therefore has
        // to send that event, or the join below runs into its limit of 5 seconds.
        test::write_file("/ext/test/listen.js",
                         "const off = listen('input', e => { console.log(JSON.stringify(e));"
                         "  if (e.key == 'start' && e.action == 'release') off(); });"
                         "console.log('listening');");
        const JsRunnerRunResult run =
            js_runner_run(script.handle, "/ext/test/listen.js", nullptr, nullptr);
        EXPECT_EQ(run.error, JsRunnerErrorNone);
        // The script logs this after its call to listen(), so keys sent from here on meet a bound
        // handler.
        EXPECT_TRUE(test::wait_until([&] { return script.console == "listening\n"; }));
        script.console.clear();
        test::Screen screen;
        act(screen);
        EXPECT_EQ(js_runner_join(run.handle, 5000), JsRunnerErrorNone);
        return std::exchange(script.console, {});
    }

    test::Script script;
};

TEST_F(JsInput, GetsTheButtonsAndTheEncoderButNeverALongBack) {
    bool reached = false;
    const GuiInputCallback note = [](const InputEvent*, void* flag) {
        // Notes in one step that an event came down to this layer, and returns true.
        return *static_cast<bool*>(flag) = true;
    };
    const std::string output = listen_while([&](test::Screen& screen) {
        gui_layer_add_input_callback(gui_get_layer(screen, GuiLayerIdTop), note, &reached);
        screen.send(InputKeyUp, InputTypePress);
        // The release of Up leaves no line in the output: a turn of the encoder is reported for
        // the press alone.
        screen.send(InputKeyUp, InputTypeRelease);
        screen.send(InputKeyDown, InputTypePress);
        screen.send(InputKeyOk, InputTypeShort);
        screen.send(InputKeyBack, InputTypeLong);
        EXPECT_TRUE(reached) << "a long Back reaches the app below";
        reached = false;
        screen.send(InputKeyBack, InputTypeShort);
        screen.send(InputKeyStart, InputTypeRelease);
        EXPECT_FALSE(reached);
        // The layer was given the address of `reached`, so the callback has to go before that
        // local does.
        gui_layer_remove_input_callback(gui_get_layer(screen, GuiLayerIdTop), note);
    });
    EXPECT_EQ(output, "{\"key\":\"encoder\",\"action\":\"clockwise\",\"delta\":1}\n"
                      "{\"key\":\"encoder\",\"action\":\"counterclockwise\",\"delta\":-1}\n"
                      "{\"key\":\"ok\",\"action\":\"short\"}\n"
                      "{\"key\":\"back\",\"action\":\"short\"}\n"
                      "{\"key\":\"start\",\"action\":\"release\"}\n");
}

TEST_F(JsInput, RefusesASecondHandlerUntilTheFirstIsUnbound) {
    // The refused listen() leaves the first binding in place, and once off() has run a new handler
    // is accepted.
    EXPECT_EQ(script.eval("var off = listen('input', () => {});"
                          "try { listen('input', () => {}); } catch (e) { console.log(e.message); }"
                          "off(); off = listen('input', () => {}); off(); 'again'"),
              "Handler override is forbidden\nagain\n");
    for (const auto& [call, error] : std::vector<std::pair<std::string, std::string>>{
             {"listen('input')", "At least 2 arguments required"},
             {"listen(1, () => {})", "String argument required"},
             {"listen('input', 1)", "Function argument required"},
             {"listen('touch', () => {})", "Unknown event type"},
         }) {
        EXPECT_EQ(script.eval(call), "E:TypeError: " + error + "\n");
    }
}

}  // namespace
