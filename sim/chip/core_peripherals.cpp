/*
 * Answers the firmware's accesses to the core's own registers, mostly with values worked out on
 * demand from the simulated clock. CoreClock turns elapsed time into cycles; Dwt reports a
 * difference of those cycles, and SysTick restarts its timer whenever CoreClock signals a new
 * frequency. Pending exceptions and handler priorities live in the Nvic, which SysTick and Scb
 * both feed. Mpu and CoreDebug hold what is written and drive nothing else here.
 */
#include "sim/chip/core_peripherals.h"

namespace sim {

void CoreClock::set_frequency(uint32_t hertz) {
    if (hertz == frequency_) return;
    // The cycles so far must be banked at the old frequency before the other two fields change.
    // After 1 ms at 4 MHz this stores 4000; a further 1 ms at 16 MHz then gives 20000 in all.
    cycles_ = cycles();
    since_ = clock_.now();
    frequency_ = hertz;
    // Comes last, because listeners such as SysTick read the new frequency at once.
    frequency_changed();
}

SysTick::SysTick(Bus& bus, Clock& clock, CoreClock& core_clock, Nvic& nvic)
    : Peripheral(bus, "SysTick", SYSTICK.address, sizeof(SysTickRegisters)),
      core_clock_(core_clock),
      timer_(clock, [&nvic] { nvic.set_pending(CortexExceptionSysTick); }) {
    core_clock_.frequency_changed.listen([this] { restart(); });
}

// Begins a whole new period. A timer runs only if the counter and its interrupt are both enabled,
// since the interrupt is the one effect modelled.
void SysTick::restart() {
    constexpr uint32_t kInterrupting = SYSTICK_CTRL_ENABLE | SYSTICK_CTRL_TICKINT;
    timer_.stop();
    if ((control_ & kInterrupting) == kInterrupting && reload_ != 0) {
        // The counter passes through zero, so a period is one cycle longer than the reload value:
        // 3999 at 4 MHz gives 4000 cycles, or 1 ms.
        timer_.start_periodic(duration_of(reload_ + 1, core_clock_.frequency()));
    }
}

uint32_t SysTick::read(uint32_t offset, unsigned) {
    switch (offset) {
    case offsetof(SysTickRegisters, CTRL): return control_;
    case offsetof(SysTickRegisters, LOAD): return reload_;
    default: unknown_register(offset);
    }
}

void SysTick::write(uint32_t offset, uint32_t value, unsigned) {
    switch (offset) {
    case offsetof(SysTickRegisters, CTRL): control_ = value; break;
    case offsetof(SysTickRegisters, LOAD): reload_ = value; break;
    // The value is dropped, but the restart below still begins the period afresh.
    case offsetof(SysTickRegisters, VAL): break;
    default: unknown_register(offset);
    }
    restart();
}

void SysTick::reset() {
    control_ = reload_ = 0;
    timer_.stop();
}

Dwt::Dwt(Bus& bus, CoreClock& core_clock)
    : Peripheral(bus, "DWT", DWT.address, sizeof(DwtRegisters)), core_clock_(core_clock) {}

uint32_t Dwt::count() const {
    if (!(control_ & DWT_CTRL_CYCCNTENA)) return count_at_write_;
    // The 64-bit difference is cut to 32 bits on return, so the count wraps as the register does.
    return count_at_write_ + (core_clock_.cycles() - cycles_at_write_);
}

uint32_t Dwt::read(uint32_t offset, unsigned) {
    return offset == offsetof(DwtRegisters, CTRL) ? control_ : count();
}

void Dwt::write(uint32_t offset, uint32_t value, unsigned) {
    // Folds the count so far into the base while the old control value still applies. Switching
    // the counter off thus freezes it at its present value, and switching it on resumes from
    // there.
    count_at_write_ = count();
    cycles_at_write_ = core_clock_.cycles();
    (offset == offsetof(DwtRegisters, CTRL) ? control_ : count_at_write_) = value;
}

void Dwt::reset() {
    control_ = count_at_write_ = 0;
}

Scb::Scb(Bus& bus, Nvic& nvic)
    : Peripheral(bus, "SCB", SCB.address, sizeof(ScbRegisters)), nvic_(nvic) {}

CortexException Scb::note_fault(CortexException fault, uint32_t status, uint32_t address) {
    // Causes accumulate until the firmware writes the register.
    word(offsetof(ScbRegisters, CFSR)) |= status;
    if (status & SCB_CFSR_MMARVALID) word(offsetof(ScbRegisters, MMFAR)) = address;
    if (status & SCB_CFSR_BFARVALID) word(offsetof(ScbRegisters, BFAR)) = address;

    // The enable bits of MemManage, BusFault and UsageFault are adjacent and in the order of their
    // exception numbers, so `fault` must be one of these three.
    const uint32_t enable = SCB_SHCSR_MEMFAULTENA << (fault - CortexExceptionMemManage);
    const bool taken = (word(offsetof(ScbRegisters, SHCSR)) & enable) && !machine_registers.primask;
    return taken ? fault : CortexExceptionHardFault;
}

uint32_t Scb::read(uint32_t offset, unsigned) {
    // An offset below SHPR wraps round to a huge unsigned number, so one comparison checks both
    // ends of the range.
    if (offset - offsetof(ScbRegisters, SHPR) >= sizeof(ScbRegisters::SHPR)) return word(offset);

    // The first priority byte belongs to MemManage, exception 4. Reading 8 bytes into SHPR
    // therefore collects exceptions 12 to 15, the lowest in the low byte.
    const unsigned first = CortexExceptionMemManage + offset - offsetof(ScbRegisters, SHPR);
    uint32_t value = 0;
    for (unsigned i = 0; i < 4; ++i) value |= uint32_t{nvic_.priority(first + i)} << (8 * i);
    return value;
}

void Scb::write(uint32_t offset, uint32_t value, unsigned width) {
    // ICSR and AIRCR act on the bits written and store nothing.
    if (offset == offsetof(ScbRegisters, ICSR)) {
        if (value & SCB_ICSR_PENDSVSET) nvic_.set_pending(CortexExceptionPendSv);
        if (value & SCB_ICSR_PENDNMISET) nvic_.set_pending(CortexExceptionNmi);
    } else if (offset == offsetof(ScbRegisters, AIRCR)) {
        const bool keyed = SCB_AIRCR_VECTKEY.of(value) == kScbVectKey;
        if (keyed && (value & SCB_AIRCR_SYSRESETREQ)) reset_requested();
    } else if (offset - offsetof(ScbRegisters, SHPR) < sizeof(ScbRegisters::SHPR)) {
        const unsigned first = CortexExceptionMemManage + offset - offsetof(ScbRegisters, SHPR);
        // Goes by the width of the access, so a byte write leaves the neighbouring priorities
        // alone.
        for (unsigned i = 0; i < width; ++i) nvic_.set_priority(first + i, value >> (8 * i));
    } else {
        word(offset) = value;
    }
}

void Scb::reset() {
    words_ = {};
}

Mpu::Mpu(Bus& bus) : Peripheral(bus, "MPU", MPU.address, sizeof(MpuRegisters)) {}

// RBAR and RLAR are windows onto the region that RNR selects, so RNR has to be written first. With
// a number above 7 in it, `at` throws on their next access.
uint32_t& Mpu::word(uint32_t offset) {
    switch (offset) {
    case offsetof(MpuRegisters, CTRL): return control_;
    case offsetof(MpuRegisters, RNR): return selected_;
    case offsetof(MpuRegisters, RBAR): return regions_.at(selected_).base;
    case offsetof(MpuRegisters, RLAR): return regions_.at(selected_).limit;
    case offsetof(MpuRegisters, MAIR0): return attributes_;
    default: unknown_register(offset);
    }
}

void Mpu::reset() {
    regions_ = {};
    control_ = selected_ = attributes_ = 0;
}

CoreDebug::CoreDebug(Bus& bus)
    : Peripheral(bus, "CoreDebug", COREDEBUG.address, sizeof(CoreDebugRegisters)) {}

uint32_t CoreDebug::read(uint32_t offset, unsigned) {
    switch (offset) {
    case offsetof(CoreDebugRegisters, DHCSR): return 0;  // No debugger is ever attached.
    case offsetof(CoreDebugRegisters, DEMCR): return monitor_control_;
    default: unknown_register(offset);
    }
}

void CoreDebug::write(uint32_t offset, uint32_t value, unsigned) {
    if (offset != offsetof(CoreDebugRegisters, DEMCR)) unknown_register(offset);
    monitor_control_ = value;
}

}  // namespace sim
