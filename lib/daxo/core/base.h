/// Results, timeouts and flag options that every runtime object shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

/// Timeouts count ticks of 1 ms. 0 does not wait; this one never expires.
inline constexpr uint32_t DaxoWaitForever = 0xFFFFFFFF;

enum DaxoStatus : int32_t {
    DaxoStatusOk = 0,
    DaxoStatusError = -1,
    DaxoStatusErrorTimeout = -2,   ///< Not available within a non-zero timeout.
    DaxoStatusErrorResource = -3,  ///< Not available, and the caller would not wait.
    DaxoStatusErrorParameter = -4,
    DaxoStatusErrorNoMemory = -5,
    DaxoStatusErrorISR = -6,  ///< Not allowed in an interrupt.
};

/// Options and results of waits on event flags and thread flags.
inline constexpr uint32_t DaxoFlagWaitAny = 0;
inline constexpr uint32_t DaxoFlagWaitAll = 1;
inline constexpr uint32_t DaxoFlagNoClear = 2;

inline constexpr uint32_t DaxoFlagError = 0x80000000;  ///< Set in every error below.
inline constexpr uint32_t DaxoFlagErrorUnknown = 0xFFFFFFFF;
inline constexpr uint32_t DaxoFlagErrorTimeout = 0xFFFFFFFE;
inline constexpr uint32_t DaxoFlagErrorResource = 0xFFFFFFFD;
inline constexpr uint32_t DaxoFlagErrorParameter = 0xFFFFFFFC;
inline constexpr uint32_t DaxoFlagErrorISR = 0xFFFFFFFA;

/// Gives an enum of bits the operators `|`, `&`, `~`, `|=` and `&=`, with results of its own type.
/// The enum should name its underlying type, or `~` leaves its range. End it with a semicolon.
#define DAXO_FLAGS(Enum)                                                         \
    [[maybe_unused]] constexpr Enum operator|(Enum a, Enum b) {                  \
        using Bits = std::underlying_type_t<Enum>;                               \
        return static_cast<Enum>(static_cast<Bits>(a) | static_cast<Bits>(b));   \
    }                                                                            \
    [[maybe_unused]] constexpr Enum operator&(Enum a, Enum b) {                  \
        using Bits = std::underlying_type_t<Enum>;                               \
        return static_cast<Enum>(static_cast<Bits>(a) & static_cast<Bits>(b));   \
    }                                                                            \
    [[maybe_unused]] constexpr Enum operator~(Enum a) {                          \
        return static_cast<Enum>(~static_cast<std::underlying_type_t<Enum>>(a)); \
    }                                                                            \
    [[maybe_unused]] constexpr Enum& operator|=(Enum& a, Enum b) {               \
        return a = a | b;                                                        \
    }                                                                            \
    [[maybe_unused]] constexpr Enum& operator&=(Enum& a, Enum b) {               \
        return a = a & b;                                                        \
    }                                                                            \
    static_assert(std::is_enum_v<Enum>)

/// Has the compiler check a printf format against its arguments (positions count from 1).
#define DAXO_PRINTF(format_index, first_argument) \
    [[gnu::format(__printf__, format_index, first_argument)]]

/// A kernel task. For a thread of the runtime it is the address of its `DaxoThread`.
using DaxoThreadId = void*;
