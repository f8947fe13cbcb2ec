// Mongoose's clock for the fuzz targets: it stands still unless a target moves it, so that a run
// replays the same way.
#include "tests/fuzz/mongoose_clock.h"

#include <cstdint>

namespace {

uint64_t clock_ms = 1;

}  // namespace

extern "C" uint64_t mg_millis(void) {
    return clock_ms;
}

void fuzz_advance_clock(uint64_t ms) {
    clock_ms += ms;
}
