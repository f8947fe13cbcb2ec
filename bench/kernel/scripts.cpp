/*
 * Runs scripts through the runner service and reports arena use, timer lateness, abort time, fetch
 * rate, and the heap and threads left behind. A script is written to a file, started with run()
 * and joined on its handle, after which its context can be freed or used for the next script.
 * Console callbacks serve as probes: a script's console.log('') reaches note_arena or note_budget,
 * which put their readings in variables of this namespace. The tests read those after the join,
 * when the script can no longer add to them.
 */
#include <algorithm>

#include "applications/services/gui/gui.h"
#include "applications/services/js_runner/app.h"
#include "applications/services/js_runner/engine.h"
#include "applications/services/js_runner/js_runner.h"
#include "bench/kernel/figures.h"
#include "lib/daxo/core/thread_list.h"
#include "ports/cpu.h"
#include "tests/unit/harness/canned_server.h"
#include "tests/unit/harness/volumes.h"
#include "tests/unit/harness/wifi.h"

namespace {

// 96 KiB, the heap size given to every context here, so that the figures can be compared with each
// other.
constexpr size_t kHeapSize = 98304;

JsRunner* runner() {
    return static_cast<JsRunner*>(daxo_record_open(RECORD_JS_RUNNER));
}

size_t thread_count() {
    daxo::Owned<DaxoThreadList, daxo_thread_list_free> list{daxo_thread_list_alloc()};
    daxo_thread_enumerate(list);
    return daxo_thread_list_size(list);
}

/// What the engine with the whole API takes of its arena, on the app thread.
size_t arena_used;
std::vector<uint32_t> piece_ticks;

// The text of the message is ignored. One console.log gives one arena reading, which replaces the
// last, and one tick, which is appended, so two calls in a script mark the start and end of a
// timed stretch.
void note_arena(JsRunnerConsoleSeverity, const char*, size_t, JsRunnerConsoleSeparator, void*) {
    arena_used = js_runner_current_app()->arena.used();
    piece_ticks.push_back(daxo_get_tick());
}

// A failed start is recorded but does not stop the test, as the expectation sits in a helper that
// returns a value.
JsRunnerExecutionHandle* run(JsRunnerContextHandle* context, const char* path) {
    const JsRunnerRunResult result = js_runner_run(context, path, nullptr, nullptr);
    EXPECT_EQ(result.error, JsRunnerErrorNone);
    return result.handle;
}

TEST(CountedScripts, AnAppThreadWithTheWholeApi) {
    // Alone, so that no other thread's work is counted. Making the API only notes the GUI.
    test::start_service("js_runner");
    // Stands in for the GUI record with nothing but an address. A script that used the GUI here
    // would treat an int as the service, so this test makes and frees a context without running
    // one.
    static int no_gui;
    daxo_record_create(RECORD_GUI, &no_gui);
    JsRunner* instance = runner();
    bench::count_instructions(
        "script app thread with the whole API, made and freed", 4'000'000, [&] {
            const JsRunnerContextInitResult made =
                js_runner_context_alloc(instance, "bench", kHeapSize, nullptr, nullptr);
            js_runner_context_free(made.handle);
        });
}

TEST(Scripts, Figures) {
    test::start_system();
    JsRunner* instance = runner();
    const JsRunnerContextInitResult made =
        js_runner_context_alloc(instance, "bench", kHeapSize, note_arena, nullptr);
    ASSERT_EQ(made.error, JsRunnerErrorNone);

    test::write_file("/ext/bench/note.js", "console.log('')");
    js_runner_join(run(made.handle, "/ext/bench/note.js"), DaxoWaitForever);
    // The reading is multiplied by the inverse of kCpuDataScale: with a scale of 3/2, 60000 bytes
    // measured here would be reported as 40000.
    bench::report(
        "Scripts: engine and whole API in the arena, as on the chip",
        static_cast<double>(arena_used) * kCpuDataScale.denominator / kCpuDataScale.numerator,
        "bytes", bench::at_most(kJsContextAllowance));

    test::write_file("/ext/bench/late.js",
                     "console.log(''); setTimeout(() => console.log(''), 10)");
    // note.js has already left a tick in the vector. Without the clear there would be three, and
    // the check for two would fail.
    piece_ticks.clear();
    js_runner_join(run(made.handle, "/ext/bench/late.js"), DaxoWaitForever);
    ASSERT_EQ(piece_ticks.size(), 2u);
    // The script's own 10 ms are taken off. Ticks of 1000 and 1011 give 1, which still meets the
    // bound; 1000 and 1012 give 2, which does not.
    bench::report("Scripts: a 10 ms timeout comes late by",
                  static_cast<double>(piece_ticks[1] - piece_ticks[0]) - 10, "ms",
                  bench::at_most(1));

    // The two keep the engine busy in different ways: the first never leaves its statement, while
    // the second returns to the job queue at each await but always finds another job there.
    for (const auto& [what, source] :
         {std::pair{"an endless loop", "while (true) {}"},
          {"an endless chain of awaits", "(async () => { for (;;) await null; })();"}}) {
        test::write_file("/ext/bench/endless.js", source);
        JsRunnerExecutionHandle* endless = run(made.handle, "/ext/bench/endless.js");
        // Gives the script time to get into its loop, so that the abort meets running code and not
        // a start.
        daxo_delay_ms(100);
        const uint32_t asked = daxo_get_tick();
        js_runner_abort_all(instance);
        js_runner_join(endless, DaxoWaitForever);
        bench::report(std::string("Scripts: js -k ends ") + what + " in", daxo_get_tick() - asked,
                      "ms", bench::at_most(100));
    }

    test::write_file("/ext/bench/fetches.js",
                     "console.log('');"
                     "for (let i = 0; i < 50; i++)"
                     "  await (await fetch('http://127.0.0.1/api/version')).text();"
                     "console.log('');");
    piece_ticks.clear();
    js_runner_join(run(made.handle, "/ext/bench/fetches.js"), DaxoWaitForever);
    ASSERT_EQ(piece_ticks.size(), 2u);
    // 50 fetches times 1000 ms make the 50'000. A run of 2000 ms gives 25 a second, and the bound
    // of 20 is reached at 2500 ms.
    bench::report("Scripts: sequential fetches of /api/version a second",
                  50'000.0 / static_cast<double>(piece_ticks[1] - piece_ticks[0]), "fetches",
                  bench::at_least(20));

    js_runner_context_free(made.handle);

    // As `js file` and `js -k` do it: each run on a new app thread, left with an interval that
    // keeps a fetch in flight, a body stream waiting for a read, a timeout and a listener for the
    // abort to end.
    test::write_file("/ext/bench/busy.js",
                     "setInterval(() => fetch('http://127.0.0.1/api/version'), 10);"
                     "fetch('http://127.0.0.1/api/version').then((r) => {"
                     "  const reader = r.body.getReader(); reader.read(); reader.read(); });"
                     "setTimeout(() => {}, 100000);"
                     "listen('input', () => {}); localStorage.setItem('n', '1');");
    // The first join has to time out: that shows the script still alive after 30 ms, with its
    // interval and requests under way, when the abort comes. The second waits for the real end,
    // which must come before the context is freed. The context is made anew in each call, so its
    // cost falls within the leak count.
    const auto run_and_abort = [&] {
        const JsRunnerContextInitResult context =
            js_runner_context_alloc(instance, "bench", kHeapSize, nullptr, nullptr);
        JsRunnerExecutionHandle* busy = run(context.handle, "/ext/bench/busy.js");
        EXPECT_EQ(js_runner_join(busy, 30), JsRunnerErrorTimeout);
        js_runner_abort_all(instance);
        EXPECT_EQ(js_runner_join(busy, DaxoWaitForever), JsRunnerErrorNone);
        js_runner_context_free(context.handle);
    };
    run_and_abort();  // makes what stays: the store's file, the first use of the GUI's layer
    // The power service takes its share once it has talked to the USB source.
    ASSERT_TRUE(test::wait_for_console("PD Capabilities"));
    // The last run's connections and the GUI's layer are given back a moment after it ends, so
    // the heap is read once two readings 300 ms apart agree, both before and after.
    const auto settled_free = [] {
        // Zero differs from any real reading, so the body runs at least once. The 300 ms pause
        // sits between the reading in the body and the one in the condition: 50000 then 50400 goes
        // round again, 50400 twice ends the loop.
        size_t free = 0;
        for (; free != memmgr_get_free_heap(); daxo_delay_ms(300)) free = memmgr_get_free_heap();
        return free;
    };
    const size_t free_before = settled_free();
    const size_t threads_before = thread_count();
    for (int i = 0; i < 100; ++i) run_and_abort();
    // Loss counts as positive, so a heap that has grown passes too. The conversion to double comes
    // before the subtraction because a size_t would wrap on such a gain.
    bench::report("Scripts: heap lost by 100 runs ended by js -k",
                  static_cast<double>(free_before) - static_cast<double>(settled_free()), "bytes",
                  bench::at_most(0));
    bench::report("Scripts: threads lost by them",
                  static_cast<double>(thread_count()) - static_cast<double>(threads_before),
                  "threads", bench::at_most(0));
}

size_t budget_used;

void note_budget(JsRunnerConsoleSeverity, const char*, size_t, JsRunnerConsoleSeparator, void*) {
    // Keeps the peak, since the budget in use may fall again between two messages. What happens
    // between them is not seen, which is why the script must log often.
    budget_used = std::max(budget_used, js_runner_current_app()->budget.used());
}

TEST(ScriptsUnreadBody, Figures) {
    test::start_system();
    test::join_wifi();
    test::follow_real_time();
    const test::CannedServer server{"HTTP/1.0 200 OK\r\n\r\n" + std::string(10 << 20, 'x'), 30};
    const JsRunnerContextInitResult made =
        js_runner_context_alloc(runner(), "bench", kHeapSize, note_budget, nullptr);
    ASSERT_EQ(made.error, JsRunnerErrorNone);
    // The response is kept in r and its body never read. The interval then logs every 50 ms,
    // giving up to about 60 samples in the 3 seconds of the join, and also keeps the script from
    // ending by itself.
    test::write_file("/ext/bench/unread.js", "console.log(''); const r = await fetch('" +
                                                 server.url() +
                                                 "'); setInterval(() => console.log(''), 50);");
    JsRunnerExecutionHandle* unread = run(made.handle, "/ext/bench/unread.js");
    EXPECT_EQ(js_runner_join(unread, 3000), JsRunnerErrorTimeout);
    js_runner_abort(unread);
    js_runner_join(unread, DaxoWaitForever);
    js_runner_context_free(made.handle);
    // The bound is 65536 bytes against a body of 10485760, so it can hold only if the transfer
    // stops taking data in while nobody reads.
    bench::report("Scripts: what a transfer and its unread 10 MB body hold", budget_used, "bytes",
                  bench::at_most(64 * 1024));
}

}  // namespace
