// Block transfers, by the controller's own DMA and with one interrupt at the end of each.
#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstring>

#include "lib/daxo/daxo.h"
#include "lib/toolbox/timers.h"
#include "targets/k21/chip/memory_map.h"
#include "targets/k21/daxo_hal/daxo_hal_interrupt.h"
#include "targets/k21/daxo_hal/sdmmc/card.h"

using namespace sdmmc;

/// The end of a log line about a `Run`.
#define RUN_FORMAT " for %" PRIu32 " blocks at 0x%08" PRIx32

namespace {

constexpr uint32_t kEventComplete = bit(0);
constexpr uint32_t kEventError = bit(1);
constexpr uint32_t kLongestRun = SDMMC_DLEN_DATALENGTH.mask() / kBlockSize;

enum class Direction { Read, Write };

/// The blocks of one command.
struct Run {
    Direction direction;
    const uint8_t* data;
    uint32_t address;
    uint32_t count;

    bool reads() const { return direction == Direction::Read; }
};

struct SdMmcDmaContext {
    std::atomic<bool> multiple_blocks;
    std::atomic<Errors> hal_error;
    DaxoEventFlag* event;
    std::atomic<uint32_t> event_flags;  ///< In place of `event` while that is null.
};

constinit SdMmcDmaContext sdmmc_dma_context{};

bool word_aligned(const uint8_t* data) {
    return bus_address(data) % sizeof(uint32_t) == 0;
}

/// The controller's DMA serves flash and SRAM, which lie below the peripherals.
bool within_dma_reach(const uint8_t* data) {
    return reinterpret_cast<uintptr_t>(data) < PERIPH_BASE;
}

/// Takes the controller's hands off the buffer.
void release_data_path() {
    SDMMC1->MASK.write(0);
    SDMMC1->IDMACTRL.write(0);
    SDMMC1->CMD.write(0);
    SDMMC1->DLEN.write(0);
    SDMMC1->DCTRL.write(SDMMC_DCTRL_FIFORST);
    SDMMC1->ICR.write(SDMMC_FLAGS_STATIC);
}

Errors abort_transfer() {
    SDMMC1->MASK.write(0);
    const Errors errors = send(kStopTransmission);
    release_data_path();
    return errors;
}

void sdmmc_irq_handler(void*) {
    const uint32_t flags = SDMMC1->STA.read() & SDMMC1->MASK.read();
    if (!flags) return;

    Errors errors = data_errors(flags);
    if (errors) {
        errors |= abort_transfer();
    } else {
        release_data_path();
        if (sdmmc_dma_context.multiple_blocks) errors = send(kStopTransmission);
    }
    sdmmc_dma_context.hal_error = errors;
    daxo_hal_sdmmc_event_set(errors ? kEventError : kEventComplete);
}

Errors start_dma(const Run& run) {
    daxo_check(word_aligned(run.data), run.reads()
                                           ? "sdmmc_read_blocks_dma: data pointer is not aligned"
                                           : "sdmmc_write_blocks_dma: data pointer is not aligned");
    const bool multiple = run.count > 1;
    sdmmc_dma_context.multiple_blocks = multiple;

    prepare_data(run.count * kBlockSize, kBlockSize, run.reads());
    SDMMC1->IDMABASER.write(bus_address(run.data));
    SDMMC1->IDMACTRL.write(SDMMC_IDMACTRL_EN);

    const Command read = multiple ? kReadBlocks : kReadBlock;
    const Command write = multiple ? kWriteBlocks : kWriteBlock;
    const uint32_t address = sdmmc1.block_addressed() ? run.address : run.address * kBlockSize;
    const Errors errors = send(run.reads() ? read : write, address);
    if (errors) {
        DAXO_LOG_E(kTag, "%s failed with error 0x%08" PRIx32,
                   run.reads() ? "SDMMC_CmdReadSingle/MultiBlock" : "sdmmc_write_blocks_dma",
                   errors);
    } else {
        SDMMC1->MASK.write(SDMMC_FLAGS_DATA_ERROR | SDMMC_FLAG_DATAEND);
    }
    return errors;
}

DaxoHalSdError move_data(const Run& run, size_t timeout_ms) {
    daxo_hal_sdmmc_event_clear(kEventComplete | kEventError);
    if (const Errors errors = start_dma(run)) {
        abort_transfer();
        DAXO_LOG_E(kTag, "sdmmc_%s_blocks_dma call failed" RUN_FORMAT,
                   run.reads() ? "read" : "write", run.count, run.address);
        return translate_sd_error(errors);
    }

    const uint32_t events = daxo_hal_sdmmc_event_wait(kEventComplete | kEventError, timeout_ms);
    if (events & DaxoFlagError) {
        abort_transfer();
        DAXO_LOG_E(kTag, "DMA operation timeout" RUN_FORMAT, run.count, run.address);
        return DaxoHalSdErrorTimeout;
    }
    if (events & kEventError) {
        const Errors errors = sdmmc_dma_context.hal_error;
        DAXO_LOG_E(kTag, "DMA operation error 0x%08" PRIx32 RUN_FORMAT, errors, run.count,
                   run.address);
        return translate_sd_error(errors);
    }
    return DaxoHalSdErrorNone;
}

DaxoHalSdError transfer(const Run& run, size_t timeout_ms) {
    if (const auto error = move_data(run, timeout_ms)) {
        sdmmc1.card_alive = false;
        return error;
    }

    const DaxoHalSdError late = sdmmc_wait_for_transfer_state(timeout_ms * 1000);
    if (!late) return DaxoHalSdErrorNone;
    if (run.reads()) {
        // The data has arrived and passed its check, whatever the card is doing now.
        DAXO_LOG_E(kTag, "sdmmc_wait_for_transfer_state failed after DMA" RUN_FORMAT ": %u",
                   run.count, run.address, late);
        return DaxoHalSdErrorNone;
    }
    DAXO_LOG_E(kTag, "sdmmc_wait_for_transfer_state failed after DMA" RUN_FORMAT, run.count,
               run.address);
    return late;
}

class InterruptSlot : daxo::Pinned {
public:
    InterruptSlot() {
        release_data_path();
        daxo_hal_interrupt_set_isr(DaxoHalInterruptIdSdMmc1, sdmmc_irq_handler, nullptr);
    }
    ~InterruptSlot() { daxo_hal_interrupt_set_isr(DaxoHalInterruptIdSdMmc1, nullptr, nullptr); }
};

/// `buffer` is written to only by a read.
DaxoHalSdError transfer_blocks(Direction direction, uint8_t* buffer, uint32_t address,
                               uint32_t count, size_t timeout_ms) {
    if (count == 0) return DaxoHalSdErrorNone;
    if (uint64_t{address} + count > sdmmc1.info.logical_block_count) {
        DAXO_LOG_E(kTag, "Address out of range");
        return DaxoHalSdErrorParam;
    }

    alignas(uint32_t) uint8_t bounce[kBlockSize];
    const bool bounces = !word_aligned(buffer) || !within_dma_reach(buffer);
    const InterruptSlot slot;
    while (count > 0) {
        const Run run = {direction, bounces ? bounce : buffer, address,
                         bounces ? 1 : std::min(count, kLongestRun)};
        if (bounces && !run.reads()) memcpy(bounce, buffer, kBlockSize);
        if (const auto error = transfer(run, timeout_ms)) return error;
        if (bounces && run.reads()) memcpy(buffer, bounce, kBlockSize);

        buffer += run.count * kBlockSize;
        address += run.count;
        count -= run.count;
    }
    return DaxoHalSdErrorNone;
}

}  // namespace

void daxo_hal_sdmmc_init(bool have_rtos) {
    if (sdmmc_dma_context.event) daxo_event_flag_free(sdmmc_dma_context.event);
    sdmmc_dma_context.event = have_rtos ? daxo_event_flag_alloc() : nullptr;
    sdmmc1.card_alive = false;
    DAXO_LOG_I(kTag, "Init OK");
}

DaxoHalSdError daxo_hal_sdmmc_read_blocks(uint8_t* buffer, uint32_t address, uint32_t count,
                                          size_t timeout_ms) {
    return transfer_blocks(Direction::Read, buffer, address, count, timeout_ms);
}

DaxoHalSdError daxo_hal_sdmmc_write_blocks(const uint8_t* buffer, uint32_t address, uint32_t count,
                                           size_t timeout_ms) {
    return transfer_blocks(Direction::Write, const_cast<uint8_t*>(buffer), address, count,
                           timeout_ms);
}

void daxo_hal_sdmmc_event_set(uint32_t mask) {
    if (sdmmc_dma_context.event) {
        daxo_event_flag_set(sdmmc_dma_context.event, mask);
    } else {
        sdmmc_dma_context.event_flags |= mask;
    }
}

void daxo_hal_sdmmc_event_clear(uint32_t mask) {
    if (sdmmc_dma_context.event) {
        daxo_event_flag_clear(sdmmc_dma_context.event, mask);
    } else {
        sdmmc_dma_context.event_flags &= ~mask;
    }
}

uint32_t daxo_hal_sdmmc_event_wait(uint32_t mask, size_t timeout) {
    if (sdmmc_dma_context.event) {
        const uint32_t flags =
            daxo_event_flag_wait(sdmmc_dma_context.event, mask, DaxoFlagWaitAny, timeout);
        return flags & DaxoFlagError ? DaxoFlagErrorTimeout : flags & mask;
    }

    std::atomic<uint32_t>& flags = sdmmc_dma_context.event_flags;
    const PreciseTimer timer = precise_timer_create(timeout * 1000);
    if (!precise_timer_wait_for(timer, [&] { return flags & mask; })) return DaxoFlagErrorTimeout;
    return flags.fetch_and(~mask) & mask;
}
