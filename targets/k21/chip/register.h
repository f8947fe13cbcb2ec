/// The seam between the firmware and the chip: a register is a volatile word on the Cortex-M33 and
/// a call into a model on Linux.
///
///     struct UsartRegisters {
///         Register CR1;
///         Register CR2;
///     };
///     inline constexpr Block<UsartRegisters> USART1{0x40013800};
///     inline constexpr uint32_t USART_CR1_UE = bit(0);
///     inline constexpr Field USART_CR2_STOP{12, 2};
///
///     USART1->CR1.set(USART_CR1_UE);
///     USART1->CR2.write_field(USART_CR2_STOP, 2);
///
/// The offsets and bit positions in this folder have not been verified on silicon.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ports/cpu.h"

constexpr uint32_t bit(unsigned position) {
    return uint32_t{1} << position;
}

/// Neighbouring bits of a register that hold one number.
struct Field {
    uint8_t position;
    uint8_t width;

    constexpr uint32_t mask() const { return (UINT32_MAX >> (32 - width)) << position; }

    /// `value`, moved to the field's place.
    constexpr uint32_t operator()(uint32_t value) const { return (value << position) & mask(); }

    /// The field's value within `word`.
    constexpr uint32_t of(uint32_t word) const { return (word & mask()) >> position; }
};

/// The address of memory as a bus master such as a DMA channel takes it. All of the firmware's
/// memory lies below 4 GiB on the host too.
inline uint32_t bus_address(const volatile void* memory) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(memory));
}

/// One 32-bit register. Each call is one access; those that change some bits are a read and a
/// write, and are not atomic.
class Register {
public:
    Register(const Register&) = delete;
    Register& operator=(const Register&) = delete;

    uint32_t read() const { return cpu_load<uint32_t>(address()); }
    void write(uint32_t value) { cpu_store<uint32_t>(address(), value); }

    /// Narrow accesses, for data registers whose FIFO moves as many bytes as the access has.
    uint8_t read_byte() const { return cpu_load<uint8_t>(address()); }
    void write_byte(uint8_t value) { cpu_store<uint8_t>(address(), value); }

    bool any(uint32_t mask) const { return (read() & mask) != 0; }
    bool all(uint32_t mask) const { return (read() & mask) == mask; }

    void modify(uint32_t to_clear, uint32_t to_set) { write((read() & ~to_clear) | to_set); }
    void set(uint32_t mask) { modify(0, mask); }
    void clear(uint32_t mask) { modify(mask, 0); }
    void assign(uint32_t mask, bool on) { modify(mask, on ? mask : 0); }

    uint32_t read_field(Field field) const { return field.of(read()); }
    void write_field(Field field, uint32_t value) { modify(field.mask(), field(value)); }

    /// Spin without a time limit.
    void wait_until_set(uint32_t mask) const {
        while (!all(mask)) {
        }
    }
    void wait_until_clear(uint32_t mask) const {
        while (any(mask)) {
        }
    }

    uint32_t address() const { return bus_address(&word_); }

private:
    uint32_t word_;
};
static_assert(sizeof(Register) == 4);

/// The registers of one peripheral at their address. Unlike a pointer it can be a constant.
template <typename Registers>
struct Block {
    uint32_t address;

    Registers* operator->() const { return reinterpret_cast<Registers*>(uintptr_t{address}); }
    constexpr bool operator==(const Block&) const = default;
};
