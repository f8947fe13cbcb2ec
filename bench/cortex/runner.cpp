// Runs each bench on a thread of its own, one after the other, and ends QEMU.
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "bench/cortex/count.h"
#include "lib/daxo/core/startup.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/chip/cortex.h"
#include "targets/k21/daxo_hal/daxo_hal.h"
#include "targets/k21/mbedtls/mbedtls_glue.h"
#include "tests/cortex/board.h"

extern "C" const bench::Case __start_benches[], __stop_benches[];

namespace {

constexpr uint32_t kInitStackBytes = 2048;
constexpr uint32_t kNsPerTick = 1000 / 20;  // the board's 20 MHz
constexpr uint32_t kNsPerInstruction = 1u << ZELPORA_ICOUNT_SHIFT;
// More than one tick to an instruction makes the count exact: `round` has only one candidate.
static_assert(kNsPerInstruction > 2 * kNsPerTick);

uint32_t ticks() {
    return daxo_hal_cpu_get_cycle_count();
}

/// Exact: the two reads of the clock are whole instructions apart.
uint64_t instructions_in(uint32_t ticks) {
    return (uint64_t{ticks} * kNsPerTick + kNsPerInstruction / 2) / kNsPerInstruction;
}

constexpr uint32_t kIcsrPendingTickClear = 1u << 25;
constexpr uint32_t kSemihostingGetCommandLine = 0x15;

bool failed;
bool reports_frames;

/// What a measurement costs by itself, to take off each figure.
uint64_t overhead;
bool calibrated;

void print_line(const char* format, ...) {
    char line[160];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    board::print(line);
}

/// When a bench on a boot of its own begins, in ticks after the start: later than the start-up and
/// the walk of the benches' table take, so that neither moves an interrupt within the bench (its
/// stack mark holds the frame of the tick where it lands). One that follows another waits for the
/// next tick.
constexpr uint32_t kStartTick = 100;

int32_t run_case(void* row) {
    const auto* bench = static_cast<const bench::Case*>(row);
    const uint32_t now = daxo_get_tick();
    daxo_delay_tick(now < kStartTick ? kStartTick - now : 1);
    bench->body();
    const uint32_t free = daxo_thread_get_stack_space(daxo_thread_get_current_id());
    print_line("stack\t%s\t%lu\t%lu\t%s\n", bench->name, bench->stack_bytes - free,
               bench->stack_bytes, bench->thread);
    return 0;
}

/// The words after the program's name on QEMU's command line: the benches to run, or all.
std::string_view wanted() {
    static char line[128];
    struct {
        char* buffer;
        size_t size;
    } block{line, sizeof(line) - 1};
    register uint32_t r0 asm("r0") = kSemihostingGetCommandLine;
    register void* r1 asm("r1") = &block;
    asm volatile("bkpt 0xAB" : "+r"(r0) : "r"(r1) : "memory");
    const std::string_view words(line, r0 == 0 ? block.size : 0);
    const size_t gap = words.find(' ');
    return gap == words.npos ? std::string_view{} : words.substr(gap + 1);
}

/// Whether `words` holds `word`.
bool holds_word(std::string_view words, std::string_view word) {
    for (size_t start = 0; start <= words.size();) {
        const size_t end = std::min(words.find(' ', start), words.size());
        if (words.substr(start, end - start) == word) return true;
        start = end + 1;
    }
    return false;
}

/// Each word names the benches whose names hold it; "=NAME" names one bench exactly. A word that
/// starts with "+" is an option.
bool is_wanted(std::string_view filter, std::string_view name) {
    bool names_any = false;
    for (size_t start = 0; start <= filter.size();) {
        const size_t end = std::min(filter.find(' ', start), filter.size());
        const std::string_view word = filter.substr(start, end - start);
        start = end + 1;
        if (word.empty() || word.starts_with('+')) continue;
        names_any = true;
        if (word.starts_with('=') ? word.substr(1) == name : name.find(word) != name.npos) {
            return true;
        }
    }
    return !names_any;
}

int32_t run_all(void*) {
    bench::Meter empty;
    empty.start();
    empty.stop();
    overhead = empty.instructions();
    calibrated = true;

    const std::string_view filter = wanted();
    reports_frames = holds_word(filter, "+frames");
    if (filter == "list") {
        // The benches' names, for a runner that gives each a fresh boot and so the same heap.
        for (const bench::Case* bench = __start_benches; bench != __stop_benches; ++bench) {
            print_line("bench\t%s\n", bench->name);
        }
        board::exit(true);
    }
    for (const bench::Case* bench = __start_benches; bench != __stop_benches; ++bench) {
        if (!is_wanted(filter, bench->name)) continue;
        DaxoThread* thread = daxo_thread_alloc_ex(bench->name, bench->stack_bytes, run_case,
                                                  const_cast<bench::Case*>(bench));
        daxo_thread_start(thread);
        daxo_thread_join(thread);
        daxo_thread_free(thread);
    }
    board::exit(!failed);
}

/// Reclaims the finished benches' threads, which `daxo_thread_join` waits for.
int32_t init(void*) {
    daxo::start_detached("Benches", kInitStackBytes, run_all, nullptr);
    daxo_background();
}

}  // namespace

namespace bench {

// The tick stands still while a meter runs, so that no count includes its handler. Other threads
// still run, as the work may hand some of itself to them.
void Meter::start() {
    SYSTICK->CTRL.clear(SYSTICK_CTRL_ENABLE);
    SCB->ICSR.write(kIcsrPendingTickClear);
    started_ = ticks();
}

void Meter::stop() {
    const uint32_t elapsed = ticks() - started_;
    SYSTICK->CTRL.set(SYSTICK_CTRL_ENABLE);
    total_ += instructions_in(elapsed) - (calibrated ? overhead : 0);
}

void report(const char* figure, uint64_t instructions, double at_most) {
    if (at_most == kNoBudget) {
        print_line("figure\t%s\t%llu\tinstructions on the Cortex-M33\t\t\n", figure, instructions);
        return;
    }
    print_line("figure\t%s\t%llu\tinstructions on the Cortex-M33\t<=\t%.0f\n", figure, instructions,
               at_most);
}

void report_bytes(const char* figure, uint64_t bytes, double at_most) {
    print_line("figure\t%s\t%llu\tbytes\t<=\t%.0f\n", figure, bytes, at_most);
}

void report_frame(const char* screen, const char* display, std::span<const uint8_t> pixels) {
    if (!reports_frames) return;
    print_line("frame\t%s\t%s\t", screen, display);
    constexpr size_t kBytesALine = 64;
    char hex[2 * kBytesALine + 1];
    for (size_t at = 0; at < pixels.size(); at += kBytesALine) {
        const size_t count = std::min(kBytesALine, pixels.size() - at);
        for (size_t i = 0; i < count; ++i) snprintf(hex + 2 * i, 3, "%02x", pixels[at + i]);
        board::print({hex, 2 * count});
    }
    board::print("\n");
}

void fail(const char* what) {
    print_line("failed\t%s\n", what);
    failed = true;
}

void count(const char* figure, double at_most, daxo::Callback<void()> work) {
    Meter meter;
    meter.start();
    work();
    meter.stop();
    report(figure, meter.instructions(), at_most);
}

}  // namespace bench

void firmware_main() {
    daxo_init();
    board::init();
    mbedtls_glue_init();
    DaxoThread* thread = daxo_thread_alloc_ex("Init", kInitStackBytes, init, nullptr);
    daxo_thread_set_priority(thread, DaxoThreadPriorityHighest);
    daxo_thread_start(thread);
    daxo_run();
    daxo_crash("Kernel is Dead");
}

void daxo_hal_power_reset() {
    board::print("The device was reset.\n");
    board::exit(false);
}
