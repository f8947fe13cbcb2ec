// Scripts that try to take the device down: each ends with a clear error, and the device goes on.
#include <gmock/gmock.h>

#include "tests/unit/applications/services/js_runner/script.h"

namespace {

using testing::HasSubstr;

TEST(JsHostile, BombsOfMemoryTimersAndPairsEndAsOutOfMemory) {
    test::Script script;
    // The first app takes its share of the heap when it starts; the rounds are measured after.
    ASSERT_TRUE(test::wait_for_console("Starting Power On"));
    daxo_delay_ms(1000);
    const auto explode_all = [&] {
        for (const char* bomb : {
                 "const a = []; while (true) a.push(new Array(1000).fill(1));",
                 "const a = []; try { while (true) a.push('x'.repeat(4096)); } catch (e) {}"
                 " while (true) {}",
                 "while (true) setTimeout(() => {}, 100000);",
                 "for (let i = 0; ; i++) localStorage.setItem('k' + i, 'x'.repeat(30000));",
             }) {
            script.run_source(bomb);
            EXPECT_EQ(script.finished, JsRunnerErrorOutOfMemory) << bomb;
            EXPECT_EQ(script.eval("'still here'"), "still here\n") << bomb;
        }
        script.eval("localStorage.clear()");
    };
    // The first round leaves what the storage keeps of the folder and the file.
    explode_all();
    const size_t free_before = memmgr_get_free_heap();
    explode_all();
    EXPECT_EQ(memmgr_get_free_heap(), free_before) << "the timers and pairs went with their runs";
}

TEST(JsHostile, DeepRecursionAndNestingOverflowTheEnginesStackOnly) {
    test::Script script;
    script.run_source("function f(n) { return f(n + 1) + 1; } f(0);");
    EXPECT_EQ(script.finished, JsRunnerErrorNone);
    EXPECT_TRUE(test::wait_for_console("Error running script: InternalError: stack overflow"));

    script.run_source("const x = " + std::string(300, '(') + "1" + std::string(300, ')') + ";");
    EXPECT_EQ(script.finished, JsRunnerErrorParseException);
    EXPECT_TRUE(test::wait_for_console("Error parsing script: SyntaxError: stack overflow"));

    EXPECT_EQ(
        script.eval("(function g() { try { return g(); } catch (e) { return e.message } })()"),
        "stack overflow\n");
}

}  // namespace
