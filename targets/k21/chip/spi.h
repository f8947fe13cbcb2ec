/// The SPI controllers.
#pragma once

#include "targets/k21/chip/register.h"

struct SpiRegisters {
    Register CR1, CR2, CFG1, CFG2, IER, SR, IFCR, AUTOCR, TXDR;
    uint32_t reserved0[3];
    Register RXDR;
    uint32_t reserved1[3];
    Register CRCPOLY;
};
static_assert(offsetof(SpiRegisters, TXDR) == 0x20 && offsetof(SpiRegisters, CRCPOLY) == 0x40);
using SpiPort = Block<SpiRegisters>;

inline constexpr SpiPort SPI1{0x40013000};
inline constexpr SpiPort SPI2{0x40003800};

inline constexpr uint32_t SPI_CR1_SPE = bit(0);
inline constexpr uint32_t SPI_CR1_CSTART = bit(9);
inline constexpr uint32_t SPI_CR1_HDDIR = bit(11);
inline constexpr uint32_t SPI_CR1_SSI = bit(12);

inline constexpr Field SPI_CFG1_DSIZE{0, 5};  ///< Bits in a frame, minus one.
inline constexpr uint32_t SPI_CFG1_TXDMAEN = bit(15);
inline constexpr uint32_t SPI_CFG1_CRCEN = bit(22);
inline constexpr Field SPI_CFG1_MBR{28, 3};  ///< Divides the kernel clock by 2 << MBR.

inline constexpr Field SPI_CFG2_COMM{17, 2};
inline constexpr uint32_t SPI_CFG2_MASTER = bit(22);
inline constexpr uint32_t SPI_CFG2_LSBFRST = bit(23);
inline constexpr uint32_t SPI_CFG2_CPHA = bit(24);
inline constexpr uint32_t SPI_CFG2_CPOL = bit(25);
inline constexpr uint32_t SPI_CFG2_SSM = bit(26);
inline constexpr uint32_t SPI_CFG2_SSIOP = bit(28);
inline constexpr uint32_t SPI_CFG2_SSOE = bit(29);
enum SpiComm : uint32_t { SPI_COMM_DUPLEX, SPI_COMM_TX, SPI_COMM_RX, SPI_COMM_HALF_DUPLEX };

inline constexpr uint32_t SPI_SR_TXP = bit(1);
inline constexpr uint32_t SPI_SR_TXC = bit(12);
inline constexpr uint32_t SPI_IFCR_OVRC = bit(6);
