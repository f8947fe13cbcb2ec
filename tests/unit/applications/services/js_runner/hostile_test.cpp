// Scripts that try to take the device down: each ends with a clear error, and the device goes on.
#include <gmock/gmock.h>

#include "tests/unit/applications/services/js_runner/script.h"

namespace {

using testing::HasSubstr;

TEST(JsHostile, BombsOfMemoryTimersAndPairsEndAsOutOfMemory) {
    // The first app takes its share of the heap when it starts; the rounds are measured after.
    { test::Script starts_the_system; }
    ASSERT_TRUE(test::wait_for_console("Starting Power On"));
    daxo_delay_ms(1000);  // Its pictures come and go: its heap never holds still for long.
    // Each in a context of its own: what a module holds stays with its context. The memory bombs
    // hold theirs in a function, which the end unwinds: the arena is then free again.
    const auto explode_all = [] {
        for (const char* bomb : {
                 "(() => { const a = []; while (true) a.push(new Array(1000).fill(1)); })();",
                 "(() => { const a = []; try { while (true) a.push('x'.repeat(4096)); }"
                 " catch (e) {} while (true) {} })();",
                 "while (true) setTimeout(() => {}, 100000);",
                 // Far beyond the JSON helpers' limit for settings files, before the budget ends
                 // it.
                 "for (let i = 0; ; i++) localStorage.setItem('k' + i, 'x'.repeat(30000));",
             }) {
            test::Script script;
            const std::string printed = script.run_source(bomb);
            EXPECT_EQ(script.finished, JsRunnerErrorOutOfMemory) << bomb << printed;
            EXPECT_EQ(script.eval("'still here'"), "still here\n") << bomb;
        }
        // A save holds its text besides the pairs, so half the budget is stored; and read again.
        test::Script script;
        EXPECT_EQ(script.eval("localStorage.length"), "4\n");
        EXPECT_EQ(script.eval("localStorage.clear()"), "undefined\n");
    };
    // The first round leaves what the storage keeps of the folder, the file and its copy.
    explode_all();
    memmgr_heap_span_begin();
    explode_all();
    EXPECT_TRUE(test::span_given_back()) << "the timers and pairs went with their runs";
}

TEST(JsHostile, DeepRecursionAndNestingOverflowTheEnginesStackOnly) {
    test::Script script;
    script.run_source("function f(n) { return f(n + 1) + 1; } f(0);");
    EXPECT_EQ(script.finished, JsRunnerErrorUnknown) << "an uncaught error";
    EXPECT_TRUE(test::wait_for_console("Error running script: InternalError: stack overflow"));

    script.run_source("const x = " + std::string(300, '(') + "1" + std::string(300, ')') + ";");
    EXPECT_EQ(script.finished, JsRunnerErrorParseException);
    EXPECT_TRUE(test::wait_for_console("Error parsing script: SyntaxError: stack overflow"));

    EXPECT_EQ(
        script.eval("(function g() { try { return g(); } catch (e) { return e.message } })()"),
        "stack overflow\n");
}

}  // namespace
