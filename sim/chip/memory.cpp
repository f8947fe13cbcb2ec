/*
 * Reserves the chip's OTP, SRAM and backup SRAM, and hands out views and copies of the firmware's
 * memory. The first call of reset() records the firmware's initial variables, so it must come
 * before the firmware runs; later calls restore them.
 */
#include "sim/chip/memory.h"

#include <vector>

#include "sim/fail.h"
#include "targets/k21/chip/memory_map.h"

asm(R"(
    .pushsection .otp, "aw", @nobits
    .skip 0x1000
    .section .sram, "aw", @nobits
    .skip 0x270000
    .section .backup_sram, "aw", @nobits
    .skip 0x800
    .popsection
)");

// From ports/host/prelink.ld.
extern "C" uint8_t __start_firmware_data[], __stop_firmware_data[], __start_firmware_bss[],
    __stop_firmware_bss[];

namespace sim::memory {
namespace {

// This and the SRAM size repeat the `.skip` sizes above and must change with them.
constexpr size_t kOtpPageSize = 0x1000;
constexpr size_t kSramSize = 0x270000;
constexpr uint32_t kNullRegionEnd = 0x100000;

// Written out, because ASan's own memcpy and memset refuse the red zones between the variables.
void copy_unchecked(void* to, const void* from, size_t size) {
    // The operands are in-out because the instruction moves both pointers and counts the size down
    // to 0.
    asm volatile("rep movsb" : "+D"(to), "+S"(from), "+c"(size) : : "memory");
}

void zero_unchecked(void* to, size_t size) {
    asm volatile("rep stosb" : "+D"(to), "+c"(size) : "a"(0) : "memory");
}

}  // namespace

std::span<uint8_t> otp() {
    return {memory_at<uint8_t>(OTP_BASE), kOtpPageSize};
}

std::span<uint8_t> backup_sram() {
    return {memory_at<uint8_t>(BKPSRAM_BASE), BKPSRAM_SIZE};
}

std::span<uint8_t> at(const char* who, uint32_t address, size_t size) {
    // A range may end exactly at PERIPH_BASE. With a 64-bit size_t, the sum does not wrap for an
    // address near 4 GiB.
    if (address < kNullRegionEnd || address + size > PERIPH_BASE) {
        fail(who, "%zu bytes at 0x%08x are not in memory", size, address);
    }
    return {memory_at<uint8_t>(address), size};
}

std::vector<uint8_t> copy_out(uint32_t address, size_t size) {
    std::vector<uint8_t> bytes(size);
    copy_unchecked(bytes.data(), at("memory", address, size).data(), size);
    return bytes;
}

void reset() {
    static std::vector<uint8_t> initial_data;
    if (initial_data.empty()) {
        initial_data.resize(__stop_firmware_data - +__start_firmware_data);
        copy_unchecked(initial_data.data(), __start_firmware_data, initial_data.size());
        // Nothing needs clearing yet: sections without contents start as zeros.
        return;
    }
    copy_unchecked(__start_firmware_data, initial_data.data(), initial_data.size());
    zero_unchecked(__start_firmware_bss, __stop_firmware_bss - +__start_firmware_bss);
    // Poison left by the last run's heap would outlast the zeroing, which changes only the bytes
    // themselves.
    cpu_unpoison(memory_at<void>(SRAM_BASE), kSramSize);
    zero_unchecked(memory_at<void>(SRAM_BASE), kSramSize);
}

}  // namespace sim::memory
