/// The random number generator.
#pragma once

#include "targets/k21/chip/register.h"

struct RngRegisters {
    Register CR, SR, DR;
};

inline constexpr Block<RngRegisters> RNG{0x420C0800};

inline constexpr uint32_t RNG_CR_RNGEN = bit(2);
inline constexpr uint32_t RNG_SR_DRDY = bit(0);
inline constexpr uint32_t RNG_SR_CECS = bit(1);
inline constexpr uint32_t RNG_SR_SECS = bit(2);
inline constexpr uint32_t RNG_SR_CEIS = bit(5);
inline constexpr uint32_t RNG_SR_SEIS = bit(6);
