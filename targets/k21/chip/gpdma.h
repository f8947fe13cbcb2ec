/// The general-purpose DMA controller, and the few steps that every user of a channel takes.
#pragma once

#include <initializer_list>

#include "targets/k21/chip/register.h"

struct DmaChannelRegisters {
    Register CLBAR;
    uint32_t reserved0[2];
    Register CFCR, CSR, CCR;
    uint32_t reserved1[10];
    Register CTR1, CTR2, CBR1, CSAR, CDAR;
    uint32_t reserved2[10];
    Register CLLR;
};
static_assert(sizeof(DmaChannelRegisters) == 0x80 && offsetof(DmaChannelRegisters, CTR1) == 0x40);
using DmaChannel = Block<DmaChannelRegisters>;

inline constexpr uint32_t GPDMA1_BASE = 0x40020000;
inline constexpr uint32_t GPDMA_CHANNEL_COUNT = 16;

constexpr DmaChannel gpdma_channel(uint32_t number) {
    return {GPDMA1_BASE + 0x50 + number * uint32_t{sizeof(DmaChannelRegisters)}};
}

/// The flags of `CSR`. The same bits clear them in `CFCR` and enable their interrupts in `CCR`.
inline constexpr uint32_t DMA_FLAG_TC = bit(8);     ///< Transfer complete.
inline constexpr uint32_t DMA_FLAG_HT = bit(9);     ///< Half transfer.
inline constexpr uint32_t DMA_FLAG_DTE = bit(10);   ///< Data transfer error.
inline constexpr uint32_t DMA_FLAG_ULE = bit(11);   ///< Update-link error.
inline constexpr uint32_t DMA_FLAG_USE = bit(12);   ///< User setting error.
inline constexpr uint32_t DMA_FLAG_SUSP = bit(13);  ///< Suspended.
inline constexpr uint32_t DMA_FLAG_TO = bit(14);    ///< Trigger overrun.
inline constexpr uint32_t DMA_FLAGS_ALL = 0x7F00;
inline constexpr uint32_t DMA_CSR_IDLEF = bit(0);

inline constexpr uint32_t DMA_CCR_EN = bit(0);
inline constexpr uint32_t DMA_CCR_RESET = bit(1);
inline constexpr uint32_t DMA_CCR_SUSP = bit(2);
inline constexpr Field DMA_CCR_LAP{17, 1};
inline constexpr Field DMA_CCR_PRIO{22, 2};

inline constexpr Field DMA_CTR1_SDW{0, 2};
inline constexpr uint32_t DMA_CTR1_SINC = bit(3);
inline constexpr Field DMA_CTR1_SBL{4, 6};
inline constexpr Field DMA_CTR1_SAP{14, 1};
inline constexpr Field DMA_CTR1_DDW{16, 2};
inline constexpr uint32_t DMA_CTR1_DINC = bit(19);
inline constexpr Field DMA_CTR1_DBL{20, 6};
inline constexpr Field DMA_CTR1_DAP{30, 1};

inline constexpr Field DMA_CTR2_REQSEL{0, 7};
inline constexpr uint32_t DMA_CTR2_SWREQ = bit(9);
inline constexpr uint32_t DMA_CTR2_DREQ = bit(10);
inline constexpr uint32_t DMA_CTR2_BREQ = bit(11);
inline constexpr Field DMA_CBR1_BNDT{0, 16};

/// A linked-list item is one word for each update bit that is set, from `UT1` down to `ULL`. It
/// lies at the upper half of `CLBAR` joined with `LA`.
inline constexpr uint32_t DMA_CLBAR_LBA = 0xFFFF0000;
inline constexpr uint32_t DMA_CLLR_LA = 0x0000FFFC;
inline constexpr uint32_t DMA_CLLR_ULL = bit(16);
inline constexpr uint32_t DMA_CLLR_UDA = bit(27);
inline constexpr uint32_t DMA_CLLR_USA = bit(28);
inline constexpr uint32_t DMA_CLLR_UB1 = bit(29);
inline constexpr uint32_t DMA_CLLR_UT2 = bit(30);
inline constexpr uint32_t DMA_CLLR_UT1 = bit(31);

enum DmaRequest : uint8_t {
    DMA_REQUEST_USART1_RX = 24,
    DMA_REQUEST_USART1_TX = 25,
    DMA_REQUEST_USART2_RX = 26,
    DMA_REQUEST_USART2_TX = 27,
    DMA_REQUEST_USART3_RX = 28,
    DMA_REQUEST_USART3_TX = 29,
    DMA_REQUEST_UART4_RX = 30,
    DMA_REQUEST_UART4_TX = 31,
    DMA_REQUEST_UART5_RX = 32,
    DMA_REQUEST_UART5_TX = 33,
    DMA_REQUEST_SAI1_A = 36,
    DMA_REQUEST_OCTOSPI1 = 40,
    DMA_REQUEST_ROW_SCAN = 46,
    DMA_REQUEST_UCPD1_TX = 90,
    DMA_REQUEST_UCPD1_RX = 91,
    DMA_REQUEST_USART6_RX = 121,
    DMA_REQUEST_USART6_TX = 122,
};

enum class DmaDirection : uint8_t { FromPeripheral, ToPeripheral };
enum class DmaWidth : uint8_t { Byte, HalfWord, Word };
enum class DmaPriority : uint8_t { LowLight, LowMedium, LowHeavy, High };

/// The source or the destination of a transfer.
struct DmaEnd {
    uint32_t address = 0;
    bool increment = false;
    DmaWidth width = DmaWidth::Byte;
    uint8_t burst = 1;
    uint8_t port = 0;
};

struct DmaConfig {
    DmaRequest request;
    DmaDirection direction;
    DmaEnd source = {};
    DmaEnd destination = {};
    uint16_t size = 0;  ///< Of a block, in bytes.
    DmaPriority priority = DmaPriority::LowLight;
    bool block_requests = false;  ///< One request moves a block, not a burst.
    uint8_t link_port = 0;

    constexpr uint32_t ctr1() const {
        return DMA_CTR1_SDW(static_cast<uint32_t>(source.width)) |
               (source.increment ? DMA_CTR1_SINC : 0) | DMA_CTR1_SBL(source.burst - 1) |
               DMA_CTR1_SAP(source.port) | DMA_CTR1_DDW(static_cast<uint32_t>(destination.width)) |
               (destination.increment ? DMA_CTR1_DINC : 0) | DMA_CTR1_DBL(destination.burst - 1) |
               DMA_CTR1_DAP(destination.port);
    }

    constexpr uint32_t ctr2() const {
        return DMA_CTR2_REQSEL(request) | (block_requests ? DMA_CTR2_BREQ : 0) |
               (direction == DmaDirection::ToPeripheral ? DMA_CTR2_DREQ : 0);
    }
};

/// Programs a stopped channel for one block. Its interrupt enables stay as they are.
inline void dma_configure(DmaChannel channel, const DmaConfig& config) {
    channel->CCR.modify(
        DMA_CCR_PRIO.mask() | DMA_CCR_LAP.mask(),
        DMA_CCR_PRIO(static_cast<uint32_t>(config.priority)) | DMA_CCR_LAP(config.link_port));
    channel->CTR1.write(config.ctr1());
    channel->CTR2.write(config.ctr2());
    channel->CBR1.write(config.size);
    channel->CSAR.write(config.source.address);
    channel->CDAR.write(config.destination.address);
    channel->CLLR.write(0);
}

/// After its block, the channel loads the registers named by `updates` from `item` and goes on.
inline void dma_link(DmaChannel channel, const volatile void* item, uint32_t updates) {
    channel->CLBAR.write(bus_address(item) & DMA_CLBAR_LBA);
    channel->CLLR.write(updates | (bus_address(item) & DMA_CLLR_LA));
}

inline void dma_start(DmaChannel channel) {
    channel->CCR.set(DMA_CCR_EN);
}

/// Abandons the running transfer, if any. The channel keeps its configuration.
inline void dma_stop(DmaChannel channel) {
    channel->CCR.set(DMA_CCR_SUSP | DMA_CCR_RESET);
}

/// Clears `flag` and tells whether it was set.
inline bool dma_take_flag(DmaChannel channel, uint32_t flag) {
    if (!channel->CSR.any(flag)) return false;
    channel->CFCR.write(flag);
    return true;
}

/// Stops the channel and returns all its registers to their reset values.
inline void dma_reset(DmaChannel channel) {
    dma_stop(channel);
    for (Register* reg : {&channel->CCR, &channel->CLBAR, &channel->CTR1, &channel->CTR2,
                          &channel->CBR1, &channel->CSAR, &channel->CDAR, &channel->CLLR}) {
        reg->write(0);
    }
    channel->CFCR.write(DMA_FLAGS_ALL);
}
