/// A cheap pseudo-random sequence, for test patterns and the like; never for keys or tokens.
#pragma once

#include <cstdint>

class Xorshift32 {
public:
    /// A seed of 0 would give only zeros, so it is taken as 1.
    explicit constexpr Xorshift32(uint32_t seed) : state_(seed ? seed : 1) {}

    constexpr uint32_t next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

private:
    uint32_t state_;
};
