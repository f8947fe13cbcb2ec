/*
 * Drives the JS runner from outside, as its owner does: it allocates contexts, runs files and
 * snippets in them, aborts and joins the runs, and compares the reported errors and the console
 * text. `test::Script` holds one context and records how its last run started and finished; tests
 * that need a run's handle call `js_runner_run` themselves. A run's result has two stages, an
 * error returned at the start and a finished event later, and many checks depend on which of the
 * two carries the failure. Since the runner allows one app thread at a time, a test must let go of
 * its script before it can make another context.
 */
#include <gmock/gmock.h>

#include "applications/services/js_runner/app.h"
#include "applications/services/js_runner/engine.h"
#include "applications/services/js_runner/js_runner.h"
#include "applications/services/time/time.h"
#include "lib/daxo/core/thread_list.h"
#include "lib/js_app/app_id.h"
#include "ports/cpu.h"
#include "tests/unit/applications/services/js_runner/script.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;

TEST(JsAppId, FollowsTheRule) {
    // The last id has 32 characters, the longest accepted; the list below repeats it with one
    // more, 33, which is refused.
    for (const char* id : {"a", "app.vesk.cli", "_x-1.2", "0123456789abcdef0123456789abcdef"}) {
        EXPECT_TRUE(js_app_is_valid_id(id)) << id;
    }
    for (const char* id :
         {"", ".hidden", "a/b", "a b", "..", "0123456789abcdef0123456789abcdefX"}) {
        EXPECT_FALSE(js_app_is_valid_id(id)) << id;
    }
    // Null counts as an invalid id, so a caller need not test for it first.
    EXPECT_FALSE(js_app_is_valid_id(nullptr));
}

TEST(JsRunner, AllowsOneAppThreadAndRefusesBadIds) {
    test::Script first;
    // `first` holds the only app thread, so a valid id is refused for lack of resources.
    EXPECT_EQ(js_runner_context_alloc(first.runner, "second", 98304, nullptr, nullptr).error,
              JsRunnerErrorResource);
    EXPECT_STREQ(js_runner_get_error_message(JsRunnerErrorResource), "Out of resources");
    // `JsRunnerErrorMax` has no text of its own. Other tests here use it as the mark for "no
    // finished event yet".
    EXPECT_STREQ(js_runner_get_error_message(JsRunnerErrorMax), "Unknown");
    const JsRunnerContextInitResult bad =
        js_runner_context_alloc(first.runner, "../x", 98304, nullptr, nullptr);
    // The thread is still taken at this point, yet the id is what gets reported: it is checked
    // before the thread.
    EXPECT_EQ(bad.error, JsRunnerErrorInvalidAppId);
    EXPECT_EQ(bad.handle, nullptr);
}

TEST(JsRunner, RefusesAHeapThatTheSystemCannotSpare) {
    test::start_system();
    const daxo::Record<JsRunner> runner{RECORD_JS_RUNNER};
    // Covers both ends and the size that a sum would overflow: nothing at all, 1 GiB, SIZE_MAX,
    // where adding any overhead wraps round, and the whole free heap, which leaves nothing for the
    // rest of the context.
    for (const size_t heap_size : {size_t{0}, size_t{1} << 30, SIZE_MAX, memmgr_get_free_heap()}) {
        EXPECT_EQ(js_runner_context_alloc(runner, "big", heap_size, nullptr, nullptr).error,
                  JsRunnerErrorOutOfMemory)
            << heap_size;
    }
    test::Script fits;  // and the refusals kept no app thread
}

// Filled in by the console callback below, since the arena is reached through the app that is
// current while its script prints.
size_t arena_used;

TEST(JsRunner, TheEngineWithTheWholeApiFitsItsAllowance) {
    test::Script script;
    script.on_piece = [](const std::string&) {
        arena_used = js_runner_current_app()->arena.used();
    };
    // Printing an empty line is enough to make the callback run once the engine and its API are
    // set up.
    script.eval("console.log('')");
    // Shows that the callback ran; without it, a zero would satisfy the limit below.
    EXPECT_GT(arena_used, 0u);
    EXPECT_LE(arena_used, kCpuDataScale(kJsContextAllowance));
}

// Counts the threads by listing them. The list is freed on return, after its size has been read.
size_t thread_count() {
    daxo::Owned<DaxoThreadList, daxo_thread_list_free> list{daxo_thread_list_alloc()};
    daxo_thread_enumerate(list);
    return daxo_thread_list_size(list);
}

TEST(JsRunner, TenThousandAppThreadsComeAndGoWithoutATrace) {
    { test::Script first; }  // makes what stays: the first use of the GUI's layer
    // The baselines below mean something only once the system has settled; memory still being
    // taken or returned at startup would shift them.
    test::start_system_at_rest();
    const size_t free_before = memmgr_get_free_heap();
    const size_t threads_before = thread_count();
    const daxo::Record<JsRunner> runner{RECORD_JS_RUNNER};
    // Each round needs the only app thread, so a successful allocation also shows that the
    // previous free gave it back. The assertion stops at the first failure and names the round.
    for (int launch = 0; launch < 10'000; ++launch) {
        const JsRunnerContextInitResult made =
            js_runner_context_alloc(runner, "launch", 98304, nullptr, nullptr);
        ASSERT_EQ(made.error, JsRunnerErrorNone) << "launch " << launch;
        js_runner_context_free(made.handle);
    }
    // The system's own threads take and give back a little now and then.
    EXPECT_TRUE(test::wait_until([&] { return memmgr_get_free_heap() == free_before; }))
        << memmgr_get_free_heap() << " bytes free, not " << free_before;
    EXPECT_EQ(thread_count(), threads_before);
    // After all the launches a complete script must still work, down to a fetch from the device's
    // own server.
    test::Script last;
    EXPECT_EQ(
        last.run_source("console.log(typeof (await fetch('http://127.0.0.1/api/version')).body)"),
        "object\n");
}

TEST(JsRunner, RunsOnOneAppThreadLeaveNoModulesBehind) {
    test::Script script;
    // Some 2 KB of script and a module it imports, each run on the one thread.
    std::string big = "export const table = [";
    // Gives table[i] = i for 0 to 199; the comma after the last number is legal in a JS array.
    for (int i = 0; i < 200; ++i) big += std::to_string(i) + ",";
    test::write_file("/ext/test/table.js", big + "];");
    std::string source = "import {table} from './table.js'; let sum = 0;";
    // Each function adds its own index to table[i], so call i gives 2i. Over 0 to 39 that sums to
    // 2 * 780 = 1560, the text expected from each run.
    for (int i = 0; i < 40; ++i) {
        source += "function f" + std::to_string(i) + "(x) { return x + " + std::to_string(i) +
                  "; } sum += f" + std::to_string(i) + "(table[" + std::to_string(i) + "]);";
    }
    source += "console.log(sum);";
    // One context serves all hundred runs, so modules left behind by each would add up until a
    // later run failed.
    for (int run = 0; run < 100; ++run) {
        ASSERT_EQ(script.run_source(source), "1560\n") << "run " << run;
        ASSERT_EQ(script.finished, JsRunnerErrorNone) << "run " << run;
    }
}

TEST(JsRunner, ReadsOnlyFilesThatFit) {
    test::Script script;
    // A file that cannot be read fails at the start: the error is returned by the call, and
    // `finished` keeps its initial mark.
    script.run_file("/ext/test/missing.js");
    EXPECT_EQ(script.started, JsRunnerErrorFilesystem);
    EXPECT_EQ(script.finished, JsRunnerErrorMax) << "no event follows";

    // A comment fills the file to the limit.
    const std::string code = "console.log('ran');//";
    // Exactly 256000 bytes. The code ends in `//`, so the filler is part of a comment and does not
    // change what runs.
    script.run_source(code + std::string(256000 - code.size(), 'x'));
    EXPECT_EQ(script.started, JsRunnerErrorNone);
    EXPECT_EQ(script.finished, JsRunnerErrorNone);
    // One byte more is refused before anything runs.
    script.run_source(code + std::string(256001 - code.size(), 'x'));
    EXPECT_EQ(script.started, JsRunnerErrorFilesystem);
}

TEST(JsRunner, ReportsParseAndLinkErrorsAndStaysUsable) {
    test::Script script;
    script.run_source("let = ;");
    // The start succeeds because the file could be read. A file is parsed afterwards, so its
    // syntax error arrives with the finished event.
    EXPECT_EQ(script.started, JsRunnerErrorNone);
    EXPECT_EQ(script.finished, JsRunnerErrorParseException);
    EXPECT_TRUE(test::wait_for_console("Error parsing script: SyntaxError"));

    script.run_source("import {nothing} from './missing.js';");
    // A missing import is reported in the same way as a syntax error; the console text tells them
    // apart and shows the path resolved against the script's folder.
    EXPECT_EQ(script.finished, JsRunnerErrorParseException);
    EXPECT_TRUE(test::wait_for_console("Cannot open file /ext/test/missing.js"));

    EXPECT_EQ(script.run_source("console.log(1 + 1)"), "2\n");
    EXPECT_EQ(script.finished, JsRunnerErrorNone);
}

TEST(JsRunner, ImportsResolveFromTheScriptsFolderAndMayClimb) {
    test::Script script;
    // Two steps up from /ext/test/app/lib lead to /ext/test, so the import reaches
    // /ext/test/shared/b.js, outside the main script's own folder.
    test::write_file("/ext/test/app/lib/a.js",
                     "import {b} from '../../shared/b.js'; export const a = 'a' + b;");
    test::write_file("/ext/test/shared/b.js", "export const b = 'b';");
    EXPECT_EQ(script.run_source("import {a} from './lib/a.js'; console.log(a);", "app/main.js"),
              "ab\n");
    // A snippet has no folder to import from.
    EXPECT_THAT(script.eval("import('./lib/other.js').catch(e => console.log('refused'))"),
                HasSubstr("refused"));
}

// One row for each way a run can end. An aborted row expects `JsRunnerErrorNone`, since an abort
// is not a failure of the script.
struct Ending {
    const char* name;
    const char* source;
    bool aborted;  ///< Ended from outside once it runs.
    JsRunnerError finished;
    const char* shown;  ///< What the console shows.
};

/// A chain of awaits counts as a loop: each way that a plain loop ends, a microtask loop ends too.
const Ending kEndings[] = {
    {"plain end", "let n = 0; while (n < 1000) n++; console.log(n)", false, JsRunnerErrorNone,
     "1000\n"},
    {"awaits end", "let n = 0; while (n < 1000) { await null; n++; } console.log(n)", false,
     JsRunnerErrorNone, "1000\n"},
    {"plain throw", "setInterval(() => {}, 10); throw new TypeError('bad')", false,
     JsRunnerErrorUnknown, "E:TypeError: bad\n"},
    {"throw after awaits", "for (let i = 0; i < 1000; i++) await null; throw 'late'", false,
     JsRunnerErrorUnknown, "E:late\n"},
    {"awaited rejection", "await Promise.reject(new RangeError('no'))", false, JsRunnerErrorUnknown,
     "E:RangeError: no\n"},
    {"rejection in awaits",
     "await (async () => { for (let i = 0; i < 1000; i++) await null; throw new Error('x') })()",
     false, JsRunnerErrorUnknown, "E:Error: x\n"},
    {"unhandled rejection", "Promise.reject(new Error('nobody'))", false, JsRunnerErrorUnknown,
     "E:Error: nobody\n"},
    {"unhandled after awaits",
     "(async () => { for (let i = 0; i < 1000; i++) await null; throw new Error('late') })()",
     false, JsRunnerErrorUnknown, "E:Error: late\n"},
    {"handled before the jobs end",
     "const p = Promise.reject(1); await null; p.catch(() => console.log('caught'))", false,
     JsRunnerErrorNone, "caught\n"},
    {"plain abort", "setInterval(() => {}, 10); for (;;) {}", true, JsRunnerErrorNone, ""},
    {"awaits abort", "(async () => { for (;;) await null; })();", true, JsRunnerErrorNone, ""},
    {"awaited awaits abort", "for (;;) await null;", true, JsRunnerErrorNone, ""},
    {"plain memory", "const a = []; for (;;) a.push(new Array(1000).fill(1));", false,
     JsRunnerErrorOutOfMemory, ""},
    {"awaits memory", "const a = []; for (;;) { a.push(new Array(1000).fill(1)); await null; }",
     false, JsRunnerErrorOutOfMemory, ""},
};

/// A run's callback that keeps how it finished in the `test::Script` that it is given.
void note_finished(const JsRunnerEvent* event, void* context) {
    // A run sends other events as well, and their `error` must not overwrite the result.
    if (event->type != JsRunnerEventTypeScriptFinished) return;
    static_cast<test::Script*>(context)->finished = event->error;
}

TEST(JsRunner, EveryWayARunEndsIsReportedAndTheThreadGoesOn) {
    for (const Ending& ending : kEndings) {
        test::Script script;
        test::write_file("/ext/test/end.js", ending.source);
        // Marks the result as not yet reported, so a run that ends without its event fails the
        // comparison below.
        script.finished = JsRunnerErrorMax;
        const JsRunnerRunResult run =
            js_runner_run(script.handle, "/ext/test/end.js", note_finished, &script);
        ASSERT_EQ(run.error, JsRunnerErrorNone) << ending.name;
        if (ending.aborted) {
            // The timeout proves that the script is still running, so the join after the abort
            // cannot succeed because of an earlier end.
            EXPECT_EQ(js_runner_join(run.handle, 200), JsRunnerErrorTimeout) << ending.name;
            const uint32_t asked = daxo_get_tick();
            js_runner_abort_all(script.runner);
            EXPECT_EQ(js_runner_join(run.handle, 1000), JsRunnerErrorNone) << ending.name;
            // Stopping must take at most 100 ms, even for a loop that never leaves the microtask
            // queue.
            EXPECT_LE(daxo_get_tick() - asked, daxo_ms_to_ticks(100)) << ending.name;
        } else {
            // These rows end by themselves; the long limit leaves time for those that must first
            // fill the budget.
            EXPECT_EQ(js_runner_join(run.handle, 20'000), JsRunnerErrorNone) << ending.name;
        }
        EXPECT_EQ(script.finished, ending.finished) << ending.name;
        EXPECT_EQ(script.console, ending.shown) << ending.name;
        script.console.clear();
        // Nothing of the ended run goes on in the next one, which is not ended by it either.
        EXPECT_EQ(script.eval("let m = 0; for (let i = 0; i < 100000; i++) m++; m"), "100000\n")
            << ending.name;
        // The snippet shares the context with the ended run. A leftover abort, timer or rejection
        // would show here as an error.
        EXPECT_EQ(script.finished, JsRunnerErrorNone) << ending.name;
    }
}

TEST(JsRunner, AbortEndsAnEndlessLoopAndAnInterval) {
    test::Script script;
    test::write_file("/ext/test/spin.js", "setInterval(() => {}, 10); while (true) {}");
    const JsRunnerRunResult run =
        js_runner_run(script.handle, "/ext/test/spin.js", nullptr, nullptr);
    ASSERT_EQ(run.error, JsRunnerErrorNone);
    // Confirms that the loop is still spinning, which the refusal below and the abort both rely
    // on.
    EXPECT_EQ(js_runner_join(run.handle, 200), JsRunnerErrorTimeout);
    // A context takes one run at a time: a second is refused at once, not queued, and the first
    // goes on.
    EXPECT_EQ(js_runner_run(script.handle, "/ext/test/spin.js", nullptr, nullptr).error,
              JsRunnerErrorResource);

    const uint32_t asked = daxo_get_tick();
    js_runner_abort_all(script.runner);
    EXPECT_EQ(js_runner_join(run.handle, 1000), JsRunnerErrorNone);
    EXPECT_LE(daxo_get_tick() - asked, daxo_ms_to_ticks(100));
    // Idle again: an abort now does nothing, and the engine keeps its globals.
    js_runner_abort_all(script.runner);
    // An abort remembered while idle would end this snippet, and an engine rebuilt without its API
    // would print "undefined".
    EXPECT_EQ(script.eval("typeof setInterval"), "function\n");
}

TEST(JsRunner, AnAbortWhileTheRunIsAskedForEndsIt) {
    test::Script script;
    test::write_file("/ext/test/spin.js", "while (true) {}");
    // The aborting thread runs as soon as the owner waits for the app thread to take the run.
    daxo_thread_set_current_priority(DaxoThreadPriorityHighest);
    // One step below the owner's priority, so the aborter gets no turn until the owner blocks
    // inside `js_runner_run`. That puts the abort between the request for the run and its start.
    test::Thread aborter([&] { js_runner_abort_all(script.runner); }, DaxoThreadPriorityHigh);
    script.finished = JsRunnerErrorMax;
    const JsRunnerRunResult run =
        js_runner_run(script.handle, "/ext/test/spin.js", note_finished, &script);
    daxo_thread_set_current_priority(DaxoThreadPriorityNormal);
    ASSERT_EQ(run.error, JsRunnerErrorNone);
    // The script loops for ever, so this join succeeds only if the early abort was not lost.
    EXPECT_EQ(js_runner_join(run.handle, 1000), JsRunnerErrorNone);
    aborter.join();
    // As any aborted run: no error, and nothing on the console.
    EXPECT_EQ(script.finished, JsRunnerErrorNone);
    EXPECT_EQ(script.console, "");
}

// Round 0 and round 2 end when their 50 ms timer has fired, and round 1 is aborted while it waits.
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
        // Waits for the event, so that the abort below comes after the run's reported end in every
        // round.
        ASSERT_TRUE(test::wait_until([&] { return script.finished_count == 1; }));
        js_runner_abort(run.handle);  // after the end
        EXPECT_EQ(js_runner_join(run.handle, 1000), JsRunnerErrorNone);
        // Counted again after the late abort and the join, to catch a second event for the same
        // run.
        EXPECT_EQ(script.finished_count, 1);
    }
}

TEST(JsRunner, AnAbortAsARunEndsLeavesTheNextRunAlone) {
    test::Script script;
    // Asked as the run reports its end, before it is idle: the abort is on its way while the owner,
    // which runs first, starts the next run.
    daxo_thread_set_current_priority(DaxoThreadPriorityHigh);
    // The callback gets the runner as its context and aborts from within the finished event, the
    // last moment at which the abort could still be taken for one of the next run.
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
    // A top-level `let` in a snippet outlives it, so the following snippets can read and change
    // `counter`.
    EXPECT_EQ(script.eval("let counter = 41"), "undefined\n");
    EXPECT_EQ(script.eval("++counter"), "42\n");
    EXPECT_EQ(script.eval("foo("), "E:SyntaxError: unexpected token in expression: ''\n");
    // A snippet is parsed before the call returns, so the syntax error is already in the start
    // result, unlike that of a file.
    EXPECT_EQ(script.started, JsRunnerErrorParseException);
    EXPECT_EQ(script.eval("null.x"), "E:TypeError: cannot read property 'x' of null\n");
    // Neither the syntax error nor the exception has reset the globals.
    EXPECT_EQ(script.eval("counter"), "42\n");
}

TEST(JsRunner, ValuesThatCannotBeShownStopNothing) {
    test::Script script;
    // Both conversions throw, so any attempt to turn this object into text raises a new exception
    // while the first is being shown.
    const char* const bad = "({toString() { throw 1; }, valueOf() { throw 2; }})";
    EXPECT_EQ(script.eval(std::string("throw ") + bad), "E:(exception without a text)\n");
    EXPECT_EQ(script.eval("throw Symbol('s')"), "E:Symbol(s)\n");
    EXPECT_EQ(script.eval(bad), "(exception without a text)\n");
    // The console throws nothing: a symbol shows as it would in String(), a value that refuses to
    // convert as such.
    EXPECT_EQ(script.eval("console.log('before', Symbol('s'), 'after', Symbol(), 1)"),
              "before Symbol(s) after Symbol() 1\nundefined\n");
    // One bad argument is replaced by a placeholder, and the arguments around it are still
    // printed.
    EXPECT_EQ(script.eval(std::string("console.log('a', ") + bad + ", 'b')"),
              "a [unprintable] b\nundefined\n");
}

TEST(JsRunner, DateFollowsTheDeviceClockAndZone) {
    test::Script script;
    const double before = static_cast<double>(time_get_timestamp_ms());
    // `std::stod` stops at the newline that follows the printed number.
    const double now = std::stod(script.eval("Date.now()"));
    EXPECT_NEAR(now, before, 1000);
    // The offset comes from the time settings, with daylight saving, not from the C library.
    const daxo::Record<Time> time{RECORD_TIME};
    // The settings are read first so that only the zone changes when they are written back.
    TimeSettings settings;
    time_get_settings(time, &settings);
    ASSERT_TRUE(utz_get_zone_by_name("New York", &settings.timezone));
    ASSERT_TRUE(time_set_settings(time, &settings));
    // JS counts months from 0, so these are 15 January and 15 July. The offset is UTC minus local
    // time in minutes: 300 at UTC-5 in winter and 240 at UTC-4 in summer.
    EXPECT_EQ(script.eval("new Date(Date.UTC(2025, 0, 15)).getTimezoneOffset()"), "300\n");
    EXPECT_EQ(script.eval("new Date(Date.UTC(2025, 6, 15)).getTimezoneOffset()"), "240\n");
    // 12:00 UTC less the four hours of summer time is 8, so the local getters follow the same rule
    // as the offset.
    EXPECT_EQ(script.eval("new Date(Date.UTC(2025, 6, 15, 12)).getHours()"), "8\n");
}

}  // namespace
