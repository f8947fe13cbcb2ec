// What QEMU's board lacks of the chip. Fixed values in its place keep every run's count the same,
// which is all that the benches ask of them.
#include "targets/k21/daxo_hal/daxo_hal_random.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"

namespace {

constinit uint32_t state = 0x2026'1229;

}  // namespace

uint32_t daxo_hal_random_get() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

void daxo_hal_random_fill_buf(uint8_t* buf, uint32_t len) {
    for (uint32_t i = 0; i < len; ++i) buf[i] = uint8_t(daxo_hal_random_get());
}

/// A Tuesday evening in December 2026.
time_t daxo_hal_rtc_get_timestamp() {
    return 1'798'570'440;
}
