/// The I2C controller.
#pragma once

#include "targets/k21/chip/register.h"

struct I2cRegisters {
    Register CR1, CR2, OAR1, OAR2, TIMINGR, TIMEOUTR, ISR, ICR, PECR, RXDR, TXDR;
};
using I2cPort = Block<I2cRegisters>;

inline constexpr I2cPort I2C1{0x40005400};

/// With the other bits of `CR1` clear the analog filter and clock stretching are on, and the
/// digital filter and the general call are off.
inline constexpr uint32_t I2C_CR1_PE = bit(0);

inline constexpr Field I2C_CR2_SADD{0, 10};
inline constexpr uint32_t I2C_CR2_RD_WRN = bit(10);
inline constexpr uint32_t I2C_CR2_ADD10 = bit(11);
inline constexpr uint32_t I2C_CR2_HEAD10R = bit(12);
inline constexpr uint32_t I2C_CR2_START = bit(13);
inline constexpr Field I2C_CR2_NBYTES{16, 8};
inline constexpr uint32_t I2C_CR2_RELOAD = bit(24);
inline constexpr uint32_t I2C_CR2_AUTOEND = bit(25);

/// Each holds its number of clocks minus one, but for the two delays.
inline constexpr Field I2C_TIMINGR_SCLL{0, 8};
inline constexpr Field I2C_TIMINGR_SCLH{8, 8};
inline constexpr Field I2C_TIMINGR_SDADEL{16, 4};
inline constexpr Field I2C_TIMINGR_SCLDEL{20, 4};
inline constexpr Field I2C_TIMINGR_PRESC{28, 4};

/// Writing `TXE` drops the byte in `TXDR`. `NACKF` and `STOPF` are cleared by the same bits of
/// `ICR`.
inline constexpr uint32_t I2C_ISR_TXE = bit(0);
inline constexpr uint32_t I2C_ISR_TXIS = bit(1);
inline constexpr uint32_t I2C_ISR_RXNE = bit(2);
inline constexpr uint32_t I2C_ISR_NACKF = bit(4);
inline constexpr uint32_t I2C_ISR_STOPF = bit(5);
inline constexpr uint32_t I2C_ISR_TC = bit(6);
inline constexpr uint32_t I2C_ISR_TCR = bit(7);
inline constexpr uint32_t I2C_ISR_BUSY = bit(15);
