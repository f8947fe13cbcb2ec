#include "targets/k21/daxo_hal/daxo_hal_random.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "lib/daxo/daxo.h"
#include "targets/k21/chip/rcc.h"
#include "targets/k21/chip/rng.h"
#include "targets/k21/daxo_hal/daxo_hal_bus.h"

namespace {

/// What the generator's pipeline may still hold of a bad seed.
constexpr int kWordsAfterSeedError = 12;

DaxoMutex* daxo_hal_rng_mutex;

/// Has the generator to itself, and keeps it running, for its scope.
class Generator {
public:
    Generator() { RNG->CR.set(RNG_CR_RNGEN); }
    ~Generator() { RNG->CR.clear(RNG_CR_RNGEN); }

    uint32_t read() {
        for (;;) {
            const uint32_t status = RNG->SR.read();
            if (status & RNG_SR_CECS) RNG->SR.write(~RNG_SR_CEIS);
            if (status & RNG_SR_SECS) {
                RNG->SR.write(~RNG_SR_SEIS);
                for (int i = 0; i < kWordsAfterSeedError; ++i) RNG->DR.read();
            }
            if ((status & (RNG_SR_CECS | RNG_SR_SECS | RNG_SR_DRDY)) == RNG_SR_DRDY) {
                return RNG->DR.read();
            }
        }
    }

private:
    daxo::Lock lock_{daxo_hal_rng_mutex};
};

}  // namespace

void daxo_hal_random_init() {
    daxo_hal_bus_enable(DaxoHalBusRNG);
    RCC->CR.set(RCC_CR_HSI48ON);
    RCC->CR.wait_until_set(RCC_CR_HSI48RDY);
    RCC->CCIPR2.write_field(RCC_CCIPR2_RNGSEL, RCC_RNGSEL_HSI48);

    daxo_hal_rng_mutex = daxo_mutex_alloc(DaxoMutexTypeNormal);
    srand(daxo_hal_random_get());
}

uint32_t daxo_hal_random_get() {
    return Generator().read();
}

void daxo_hal_random_fill_buf(uint8_t* buf, uint32_t len) {
    daxo_check(buf && len != 0);
    Generator generator;
    for (size_t done = 0; done < len; done += sizeof(uint32_t)) {
        const uint32_t word = generator.read();
        memcpy(buf + done, &word, std::min<size_t>(sizeof(word), len - done));
    }
}
