#include "targets/k21/daxo_hal/daxo_hal_flash.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "lib/daxo/daxo.h"
#include "lib/toolbox/timers.h"
#include "targets/k21/chip/flash.h"
#include "targets/k21/chip/memory_map.h"
#include "targets/k21/chip/system.h"

namespace {

constexpr uint32_t kTimeoutUs = 1'000'000;
constexpr uint32_t kSizeUnit = 16 * 1024;
constexpr uint8_t kErased = 0xFF;
constexpr uint32_t kErrors = FLASH_NSSR_OPERR | FLASH_NSSR_PROGERR | FLASH_NSSR_WRPERR |
                             FLASH_NSSR_PGAERR | FLASH_NSSR_SIZERR | FLASH_NSSR_PGSERR;

void wait_until_clear(uint32_t flag, const char* timeout_message) {
    const PreciseTimer timer = precise_timer_create(kTimeoutUs);
    while (FLASH->NSSR.any(flag)) daxo_check(!precise_timer_is_expired(timer), timeout_message);
}

/// Pads `bytes` with what erased flash holds.
void program_quad_word(uint32_t address, std::span<const uint8_t> bytes) {
    uint32_t words[FLASH_QUAD_WORD_SIZE / sizeof(uint32_t)];
    memset(words, kErased, sizeof(words));
    memcpy(words, bytes.data(), bytes.size());

    wait_until_clear(FLASH_NSSR_BSY, "BSY timeout: QW pre-write");
    if (FLASH->NSSR.any(FLASH_NSSR_WDW)) {
        FLASH->NSSR.write(kErrors | FLASH_NSSR_EOP);
        wait_until_clear(FLASH_NSSR_WDW, "WDW timeout: QW pre-write");
    }
    FLASH->NSSR.write(kErrors);

    FLASH->NSCR.set(FLASH_NSCR_PG);
    for (uint32_t word : words) {
        cpu_store<uint32_t>(address, word);
        address += sizeof(word);
    }
    wait_until_clear(FLASH_NSSR_WDW, "WDW timeout: QW write");
    wait_until_clear(FLASH_NSSR_BSY, "BSY clear timeout: QW write");

    if (FLASH->NSSR.any(FLASH_NSSR_EOP)) FLASH->NSSR.write(FLASH_NSSR_EOP);
    daxo_check(!FLASH->NSSR.any(kErrors), "error: QW write");
    FLASH->NSCR.clear(FLASH_NSCR_PG);
}

/// Takes in the padding of the last quad-word, which is programmed as well.
bool is_blank(uint32_t address, size_t length) {
    const size_t quad_words = (length + FLASH_QUAD_WORD_SIZE - 1) / FLASH_QUAD_WORD_SIZE;
    const std::span range(memory_at<const uint8_t>(address), quad_words * FLASH_QUAD_WORD_SIZE);
    return std::ranges::all_of(range, [](uint8_t byte) { return byte == kErased; });
}

}  // namespace

void daxo_hal_flash_init() {
    if (!FLASH->OPTR.any(FLASH_OPTR_PA15_PUPEN)) return;

    daxo::CriticalSection critical;
    wait_until_clear(FLASH_NSSR_BSY, "BSY timeout");
    daxo_hal_flash_unlock();
    daxo_hal_flash_ob_unlock();

    FLASH->OPTR.clear(FLASH_OPTR_PA15_PUPEN);
    FLASH->NSCR.set(FLASH_NSCR_OPTSTRT);
    wait_until_clear(FLASH_NSSR_BSY, "BSY timeout: programming option bytes");
    daxo_check(!FLASH->NSSR.any(FLASH_NSSR_OPTWERR | FLASH_NSSR_PGSERR));

    FLASH->NSCR.set(FLASH_NSCR_OBL_LAUNCH);
    daxo_hal_flash_lock();
    daxo_check(!FLASH->OPTR.any(FLASH_OPTR_PA15_PUPEN));
}

size_t daxo_hal_flash_get_base() {
    return FLASH_BASE;
}

const void* daxo_hal_flash_get_free_end_address() {
    const uint32_t kib = *memory_at<const volatile uint16_t>(FLASHSIZE_BASE);
    const bool programmed = kib != 0 && kib != UINT16_MAX;
    return memory_at<void>(FLASH_BASE +
                           (programmed ? kib * 1024 / kSizeUnit * kSizeUnit : FLASH_MAX_SIZE));
}

void daxo_hal_flash_unlock() {
    daxo_check(FLASH->NSCR.any(FLASH_NSCR_LOCK));
    FLASH->NSKEYR.write(FLASH_KEY1);
    FLASH->NSKEYR.write(FLASH_KEY2);
    daxo_check(!FLASH->NSCR.any(FLASH_NSCR_LOCK));
}

void daxo_hal_flash_lock() {
    FLASH->NSCR.set(FLASH_NSCR_LOCK);
    daxo_check(FLASH->NSCR.any(FLASH_NSCR_LOCK));
}

void daxo_hal_flash_ob_unlock() {
    daxo_check(!FLASH->NSCR.any(FLASH_NSCR_LOCK));
    daxo_check(FLASH->NSCR.any(FLASH_NSCR_OPTLOCK));
    FLASH->OPTKEYR.write(FLASH_OPTKEY1);
    FLASH->OPTKEYR.write(FLASH_OPTKEY2);
    daxo_check(!FLASH->NSCR.any(FLASH_NSCR_OPTLOCK));
}

uint32_t daxo_hal_flash_otp_get_block_address(DaxoHalFlashOtpBlock block) {
    daxo_check(block >= DaxoHalOtpBlockOtp1 && block <= DaxoHalOtpBlockOtp4);
    return OTP_BASE + (block - DaxoHalOtpBlockOtp1) * uint32_t{kDaxoHalOtpBlockSize};
}

bool daxo_hal_flash_otp_program(DaxoHalFlashOtpBlock block, const void* data, size_t length) {
    const uint32_t address = daxo_hal_flash_otp_get_block_address(block);
    return length <= kDaxoHalOtpBlockSize &&
           daxo_hal_flash_program_otp_block(address, data, length);
}

bool daxo_hal_flash_program_otp_block(uint32_t address, const void* data, size_t length) {
    constexpr uint32_t kEnd = OTP_BASE + OTP_SIZE;
    daxo_check(address >= OTP_BASE && address <= kEnd && length <= kEnd - address);
    daxo_check(address % FLASH_QUAD_WORD_SIZE == 0);
    daxo_check(data);
    const std::span bytes(static_cast<const uint8_t*>(data), length);

    daxo::CriticalSection critical;
    if (!is_blank(address, length)) return false;

    daxo_hal_flash_unlock();
    FLASH->NSCR.clear(FLASH_NSCR_BWR);
    for (uint32_t done = 0; done < length; done += FLASH_QUAD_WORD_SIZE) {
        const size_t size = std::min<size_t>(FLASH_QUAD_WORD_SIZE, length - done);
        program_quad_word(address + done, bytes.subspan(done, size));
    }
    FLASH->NSCR.clear(FLASH_NSCR_PG | FLASH_NSCR_BWR);
    daxo_hal_flash_lock();
    ICACHE->CR.set(ICACHE_CR_CACHEINV);
    return true;
}
