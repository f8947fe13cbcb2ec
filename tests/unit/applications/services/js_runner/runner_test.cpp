#include <gmock/gmock.h>

#include "applications/services/js_runner/app.h"
#include "applications/services/js_runner/engine.h"
#include "applications/services/js_runner/js_runner.h"
#include "applications/services/time/time.h"
#include "lib/js_app/app_id.h"
#include "ports/cpu.h"
#include "tests/unit/applications/services/js_runner/script.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;

TEST(JsAppId, FollowsTheRule) {
    for (const char* id : {"a", "app.vesk.cli", "_x-1.2", "0123456789abcdef0123456789abcdef"}) {
        EXPECT_TRUE(js_app_is_valid_id(id)) << id;
    }
    for (const char* id :
         {"", ".hidden", "a/b", "a b", "..", "0123456789abcdef0123456789abcdefX"}) {
        EXPECT_FALSE(js_app_is_valid_id(id)) << id;
    }
    EXPECT_FALSE(js_app_is_valid_id(nullptr));
}

TEST(JsRunner, AllowsOneAppThreadAndRefusesBadIds) {
    test::Script first;
    EXPECT_EQ(js_runner_context_alloc(first.runner, "second", 98304, nullptr, nullptr).error,
              JsRunnerErrorResource);
    EXPECT_STREQ(js_runner_get_error_message(JsRunnerErrorResource), "Out of resources");
    EXPECT_STREQ(js_runner_get_error_message(JsRunnerErrorMax), "Unknown");
    const JsRunnerContextInitResult bad =
        js_runner_context_alloc(first.runner, "../x", 98304, nullptr, nullptr);
    EXPECT_EQ(bad.error, JsRunnerErrorInvalidAppId);
    EXPECT_EQ(bad.handle, nullptr);
}

TEST(JsRunner, RefusesAHeapThatTheSystemCannotSpare) {
    test::start_system();
    const daxo::Record<JsRunner> runner{RECORD_JS_RUNNER};
    for (const size_t heap_size : {size_t{0}, size_t{1} << 30, SIZE_MAX, memmgr_get_free_heap()}) {
        EXPECT_EQ(js_runner_context_alloc(runner, "big", heap_size, nullptr, nullptr).error,
                  JsRunnerErrorOutOfMemory)
            << heap_size;
    }
    test::Script fits;  // and the refusals kept no app thread
}

size_t arena_used;

TEST(JsRunner, TheEngineWithTheWholeApiFitsItsAllowance) {
    test::Script script;
    script.on_piece = [](const std::string&) {
        arena_used = js_runner_current_app()->arena.used();
    };
    script.eval("console.log('')");
    EXPECT_GT(arena_used, 0u);
    EXPECT_LE(arena_used, kCpuDataScale(kJsContextAllowance));
}

TEST(JsRunner, ReadsOnlyFilesThatFit) {
    test::Script script;
    script.run_file("/ext/test/missing.js");
    EXPECT_EQ(script.started, JsRunnerErrorFilesystem);
    EXPECT_EQ(script.finished, JsRunnerErrorMax) << "no event follows";

    // A comment fills the file to the limit.
    const std::string code = "console.log('ran');//";
    script.run_source(code + std::string(256000 - code.size(), 'x'));
    EXPECT_EQ(script.started, JsRunnerErrorNone);
    EXPECT_EQ(script.finished, JsRunnerErrorNone);
    script.run_source(code + std::string(256001 - code.size(), 'x'));
    EXPECT_EQ(script.started, JsRunnerErrorFilesystem);
}

TEST(JsRunner, ReportsParseAndLinkErrorsAndStaysUsable) {
    test::Script script;
    script.run_source("let = ;");
    EXPECT_EQ(script.started, JsRunnerErrorNone);
    EXPECT_EQ(script.finished, JsRunnerErrorParseException);
    EXPECT_TRUE(test::wait_for_console("Error parsing script: SyntaxError"));

    script.run_source("import {nothing} from './missing.js';");
    EXPECT_EQ(script.finished, JsRunnerErrorParseException);
    EXPECT_TRUE(test::wait_for_console("Cannot open file /ext/test/missing.js"));

    EXPECT_EQ(script.run_source("console.log(1 + 1)"), "2\n");
    EXPECT_EQ(script.finished, JsRunnerErrorNone);
}

TEST(JsRunner, ImportsResolveFromTheScriptsFolderAndMayClimb) {
    test::Script script;
    test::write_file("/ext/test/app/lib/a.js",
                     "import {b} from '../../shared/b.js'; export const a = 'a' + b;");
    test::write_file("/ext/test/shared/b.js", "export const b = 'b';");
    EXPECT_EQ(script.run_source("import {a} from './lib/a.js'; console.log(a);", "app/main.js"),
              "ab\n");
    // A snippet has no folder to import from.
    EXPECT_THAT(script.eval("import('./lib/other.js').catch(e => console.log('refused'))"),
                HasSubstr("refused"));
}

TEST(JsRunner, AnUncaughtErrorEndsTheRunAndItsTimers) {
    test::Script script;
    script.run_source("setInterval(() => console.log('tick'), 10); throw new Error('boom');");
    EXPECT_EQ(script.finished, JsRunnerErrorNone);
    EXPECT_TRUE(test::wait_for_console("Error running script: Error: boom"));
    // So does a rejection after a top-level await.
    script.run_source("setInterval(() => {}, 10); await null; throw 'late';");
    EXPECT_EQ(script.finished, JsRunnerErrorNone);
    EXPECT_TRUE(test::wait_for_console("Error running script: late"));
}

TEST(JsRunner, AbortEndsAnEndlessLoopAndAnInterval) {
    test::Script script;
    test::write_file("/ext/test/spin.js", "setInterval(() => {}, 10); while (true) {}");
    const JsRunnerRunResult run =
        js_runner_run(script.handle, "/ext/test/spin.js", nullptr, nullptr);
    ASSERT_EQ(run.error, JsRunnerErrorNone);
    EXPECT_EQ(js_runner_join(run.handle, 200), JsRunnerErrorTimeout);
    EXPECT_EQ(js_runner_run(script.handle, "/ext/test/spin.js", nullptr, nullptr).error,
              JsRunnerErrorResource);

    const uint32_t asked = daxo_get_tick();
    js_runner_abort_all(script.runner);
    EXPECT_EQ(js_runner_join(run.handle, 1000), JsRunnerErrorNone);
    EXPECT_LE(daxo_get_tick() - asked, daxo_ms_to_ticks(100));
    // Idle again: an abort now does nothing, and the engine keeps its globals.
    js_runner_abort_all(script.runner);
    EXPECT_EQ(script.eval("typeof setInterval"), "function\n");
}

TEST(JsRunner, OneScriptFinishedPerRunWhateverTheAborts) {
    test::Script script;
    test::write_file("/ext/test/wait.js", "setTimeout(() => {}, 50);");
    for (int i = 0; i < 3; ++i) {
        script.finished_count = 0;
        const JsRunnerRunResult run = js_runner_run(
            script.handle, "/ext/test/wait.js",
            [](const JsRunnerEvent* event, void* context) {
                if (event->type == JsRunnerEventTypeScriptFinished) ++*static_cast<int*>(context);
            },
            &script.finished_count);
        ASSERT_EQ(run.error, JsRunnerErrorNone);
        if (i == 1) js_runner_abort(run.handle);
        daxo_delay_ms(100);
        js_runner_abort(run.handle);  // after the end
        EXPECT_EQ(js_runner_join(run.handle, 1000), JsRunnerErrorNone);
        EXPECT_EQ(script.finished_count, 1);
    }
}

TEST(JsRunner, AnAbortAsARunEndsLeavesTheNextRunAlone) {
    test::Script script;
    // Asked as the run reports its end, before it is idle: the abort is on its way while the owner,
    // which runs first, starts the next run.
    daxo_thread_set_current_priority(DaxoThreadPriorityHigh);
    const JsRunnerRunResult first = js_runner_run_snippet(
        script.handle, "'one'", false,
        [](const JsRunnerEvent* event, void* runner) {
            if (event->type == JsRunnerEventTypeScriptFinished) {
                js_runner_abort_all(static_cast<JsRunner*>(runner));
            }
        },
        script.runner);
    ASSERT_EQ(first.error, JsRunnerErrorNone);
    EXPECT_EQ(js_runner_join(first.handle, 1000), JsRunnerErrorNone);
    // Long enough for the engine to ask whether to halt.
    EXPECT_EQ(script.eval("let n = 0; for (let i = 0; i < 100000; i++) n++; n"), "100000\n");
    daxo_thread_set_current_priority(DaxoThreadPriorityNormal);
}

TEST(JsRunner, SnippetsKeepTheirGlobalsAndShowErrorsOnTheConsole) {
    test::Script script;
    EXPECT_EQ(script.eval("let counter = 41"), "undefined\n");
    EXPECT_EQ(script.eval("++counter"), "42\n");
    EXPECT_EQ(script.eval("foo("), "E:SyntaxError: unexpected token in expression: ''\n");
    EXPECT_EQ(script.started, JsRunnerErrorParseException);
    EXPECT_EQ(script.eval("null.x"), "E:TypeError: cannot read property 'x' of null\n");
    EXPECT_EQ(script.eval("counter"), "42\n");
}

TEST(JsRunner, ValuesThatCannotBeShownStopNothing) {
    test::Script script;
    const char* const bad = "({toString() { throw 1; }, valueOf() { throw 2; }})";
    EXPECT_EQ(script.eval(std::string("throw ") + bad), "E:(exception without a text)\n");
    EXPECT_EQ(script.eval("throw Symbol()"), "E:(exception without a text)\n");
    EXPECT_EQ(script.eval(bad), "(exception without a text)\n");
    // A console argument that does not convert throws to the script instead.
    EXPECT_EQ(script.eval("try { console.log('a', Symbol()); } catch (e) { console.log(e.name) }"),
              "TypeError\nundefined\n");
}

TEST(JsRunner, DateFollowsTheDeviceClockAndZone) {
    test::Script script;
    const double before = static_cast<double>(time_get_timestamp_ms());
    const double now = std::stod(script.eval("Date.now()"));
    EXPECT_NEAR(now, before, 1000);
    // The offset comes from the time settings, with daylight saving, not from the C library.
    const daxo::Record<Time> time{RECORD_TIME};
    TimeSettings settings;
    time_get_settings(time, &settings);
    ASSERT_TRUE(utz_get_zone_by_name("New York", &settings.timezone));
    ASSERT_TRUE(time_set_settings(time, &settings));
    EXPECT_EQ(script.eval("new Date(Date.UTC(2025, 0, 15)).getTimezoneOffset()"), "300\n");
    EXPECT_EQ(script.eval("new Date(Date.UTC(2025, 6, 15)).getTimezoneOffset()"), "240\n");
    EXPECT_EQ(script.eval("new Date(Date.UTC(2025, 6, 15, 12)).getHours()"), "8\n");
}

}  // namespace
