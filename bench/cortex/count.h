/// Figures of the Cortex-M33 image under QEMU, where `-icount` makes each instruction take the same
/// time: so a clock that the code reads counts instructions, the same on every run.
///
/// A bench is a function in the section "benches", run on a fresh thread of its own; it calls
/// `count` around the work it measures. The console gets one line for each figure, which
/// bench/run.py collects, and one for the stack that the bench's thread used.
#pragma once

#include <cstdint>
#include <span>
#include <type_traits>

#include "lib/daxo/bind.h"

namespace bench {

struct Case {
    const char* name;
    void (*body)();
    uint32_t stack_bytes;
    /// The firmware's thread whose work the bench does, whose rules its stack bound follows
    /// (tools/stacks/indirect_calls.txt); empty for none.
    const char* thread;
};

/// Prints the instructions that `work` executes, beside `at_most`. The tick stops meanwhile, so
/// its handler is not charged to the work.
void count(const char* figure, double at_most, daxo::Callback<void()> work);

/// Instructions since the last `restart`, for work that is measured in pieces.
class Meter {
public:
    void start();
    void stop();
    uint64_t instructions() const { return total_; }

private:
    uint64_t total_ = 0;
    uint32_t started_ = 0;
};

/// A figure whose budget is in modelled cycles only has none in instructions.
inline constexpr double kNoBudget = -1;

void report(const char* figure, uint64_t instructions, double at_most = kNoBudget);

/// Prints a size, beside `at_most`.
void report_bytes(const char* figure, uint64_t bytes, double at_most);

/// With the word "+frames" on the command line, prints a display's frame as hexadecimal bytes, as
/// its GUI display holds it, to be set beside the simulated device's picture of the same screen.
/// Otherwise nothing.
void report_frame(const char* screen, const char* display, std::span<const uint8_t> pixels);

/// Any callable, called once.
template <typename Work>
void count(const char* figure, double at_most, Work&& work) {
    using Type = std::remove_reference_t<Work>;
    count(figure, at_most,
          daxo::Callback<void()>{[](void* context) { (*static_cast<Type*>(context))(); }, &work});
}

/// Marks the run as failed: a figure of work that went wrong means nothing.
void fail(const char* what);

}  // namespace bench

#define BENCH_CASE_ON(name, stack, thread)                                           \
    void bench_##name();                                                             \
    [[gnu::section("benches"), gnu::used]] constexpr bench::Case bench_##name##_row{ \
        #name, bench_##name, stack, thread};                                         \
    void bench_##name()

#define BENCH_CASE(name, stack) BENCH_CASE_ON(name, stack, "")
