// A loop whose instructions are known, so that the count itself is checked on every run.
#include "bench/cortex/count.h"

namespace {

constexpr uint32_t kRounds = 1000;

/// Three instructions a round and two around them.
[[gnu::noinline, gnu::naked]] void known_loop() {
    asm volatile("    movw r0, %0\n"
                 "1:  subs r0, r0, #1\n"
                 "    nop\n"
                 "    bne 1b\n"
                 "    bx lr\n" ::"i"(kRounds)
                 : "r0");
}

}  // namespace

BENCH_CASE(Calibration, 1024) {
    // And the call of the work through a pointer, three more.
    bench::count("bench: a known loop of 3,002 instructions", 3'002 + 3,
                 daxo::Callback<void()>{[](void*) { known_loop(); }, nullptr});
}
