// Runs each case after a reset of its own, the way that tests/unit/harness/kernel.h promises.
#include <cstdio>

#include "lib/daxo/core/startup.h"
#include "targets/k21/daxo_hal/daxo_hal_power.h"
#include "tests/cortex/board.h"
#include "tests/unit/harness/kernel.h"

// Each boot runs one case and ends in a reset, so progress lives in a counter pair that the next
// boot picks up. firmware_main selects the case and starts the kernel, whose Init thread starts a
// watchdog and then the case's own thread. The case's return, the watchdog or a device reset leads
// to end_case, which prints the verdict and resets the board. Log lines, notes and failures gather
// in one buffer, which is matched against an expected death and printed only for a failed case.
struct Progress {
    size_t next_case;
    size_t failures;
};

extern "C" Progress kept_across_resets;
extern "C" const testing::Case __start_cases[], __stop_cases[];

namespace {

constexpr uint32_t kStackSize = 4096;
constexpr uint32_t kHangTicks = 10'000;

const testing::Case* current;
// Null unless the case expects a reset; then the text gathered by that time must match it.
const char* death_pattern;
bool failed;

// Not on the heap: crash reports come here too.
char console[2048];
size_t console_size;

void record(std::string_view text) {
    // Text beyond the buffer's end is dropped: with 2040 bytes held, a text of 20 adds 8, and
    // later ones add none.
    console_size += text.copy(console + console_size, sizeof(console) - console_size);
}

/// Whether `pattern` matches at the start of `text`.
bool matches_here(std::string_view text, std::string_view pattern) {
    for (; !pattern.empty() && !pattern.starts_with(".*"); pattern.remove_prefix(1)) {
        // A backslash makes the next character literal; a dot without a star after it is literal
        // anyway.
        if (pattern[0] == '\\') pattern.remove_prefix(1);
        if (!text.starts_with(pattern[0])) return false;
        text.remove_prefix(1);
    }
    return true;
}

/// Finds the pieces between the pattern's `.*` one after the other.
bool matches(std::string_view text, std::string_view pattern) {
    for (;;) {
        for (; !matches_here(text, pattern); text.remove_prefix(1)) {
            // Tested after the attempt, so that the empty rest is tried too: the empty piece after
            // a closing `.*` matches there.
            if (text.empty()) return false;
        }
        const size_t gap = pattern.find(".*");
        if (gap == pattern.npos) return true;
        pattern.remove_prefix(gap + 2);
    }
}

[[noreturn]] void end_case() {
    // Keeps the watchdog from cutting in on a case that is just ending and giving a second
    // verdict.
    cpu_mask_interrupts();
    if (failed) {
        ++kept_across_resets.failures;
        board::print({console, console_size});
    }
    board::print(failed ? "\nFAILED " : "ok     ");
    board::print(current->name);
    board::print("\n");
    board::reset();
}

/// What the case's thread used of its stack, which the kernel painted when it made it: a line
/// for tests/cortex/stack_check.py to hold against the static bound.
void report_stack() {
    char line[120];
    const uint32_t free = daxo_thread_get_stack_space(daxo_thread_get_current_id());
    snprintf(line, sizeof(line), "stack\t%s\t%lu\n", current->name, kStackSize - free);
    board::print(line);
}

int32_t run_case(void*) {
    current->body();
    // Must run on the case's own thread, since it asks for the current thread's stack.
    report_stack();
    end_case();
}

int32_t watch(void*) {
    daxo_delay_tick(kHangTicks);
    testing::fail(__FILE__, __LINE__, "the case hangs");
    end_case();
}

int32_t init(void*) {
    daxo::start_detached("Watchdog", 1024, watch, nullptr, DaxoThreadPriorityIsr);
    DaxoThread* thread = daxo_thread_alloc_ex("Test", kStackSize, run_case, nullptr);
    daxo_thread_set_appid(thread, "test");
    daxo_thread_start(thread);
    daxo_background();
}

}  // namespace

void testing::fail(const char* file, int line, const char* what) {
    char text[200];
    snprintf(text, sizeof(text), "\n%s:%d: %s", file, line, what);
    record(text);
    failed = true;
}

void testing::note(const char* text) {
    record(text);
}

void testing::expect_reset(const char* pattern) {
    death_pattern = pattern;
}

test::Thread::Thread(std::function<void()> body, DaxoThreadPriority priority, const char* appid)
    : body_(std::move(body)) {
    // Both settings precede the start, after which the body may run at once.
    daxo_thread_set_priority(thread_, priority);
    daxo_thread_set_appid(thread_, appid);
    thread_.start();
}

void daxo_hal_power_reset() {
    // Recorded before the match, so that a pattern can ask for this line itself.
    record("The device was reset.");
    if (!death_pattern || !matches({console, console_size}, death_pattern)) failed = true;
    end_case();
}

void firmware_main() {
    // The index moves on before the case runs, so a case that takes the device down is not picked
    // again.
    current = __start_cases + kept_across_resets.next_case++;
    if (current == __stop_cases) board::exit(kept_across_resets.failures == 0);

    daxo_init();
    const auto on_log = [](const uint8_t* data, size_t size, void*) {
        record({reinterpret_cast<const char*>(data), size});
    };
    daxo_log_add_handler({on_log, nullptr});
    board::init();

    DaxoThread* thread = daxo_thread_alloc_ex("Init", kStackSize, init, nullptr);
    daxo_thread_set_priority(thread, DaxoThreadPriorityHighest);
    daxo_thread_start(thread);
    daxo_run();
    daxo_crash("Kernel is Dead");
}
