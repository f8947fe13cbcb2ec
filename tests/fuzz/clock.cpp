// The clock of the fuzz targets, for Mongoose, the kernel's tick and its delays alike: it stands
// still unless a target moves it, so that a run replays the same way.
#include "tests/fuzz/clock.h"

#include "lib/daxo/core/kernel.h"

namespace {

uint64_t clock_ms = 1;

}  // namespace

extern "C" uint64_t mg_millis(void) {
    return clock_ms;
}

uint32_t daxo_get_tick() {
    return uint32_t(clock_ms * daxo_kernel_get_tick_frequency() / 1000);
}

void fuzz_advance_clock(uint64_t ms) {
    clock_ms += ms;
}

// Nothing else runs meanwhile: the wait is only the time that it takes.
void daxo_delay_ms(uint32_t ms) {
    fuzz_advance_clock(ms);
}
