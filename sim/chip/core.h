/// The processor: runs the firmware natively on fibers and charges it device time for the work that
/// the chip would do, counted by the basic block, and for each register access. Pending interrupts
/// are taken at the accesses and after every few hundred instructions, so no computation holds
/// them off.
#pragma once

#include <deque>
#include <map>
#include <string>

#include "ports/host/fiber.h"
#include "sim/chip/core_peripherals.h"
#include "sim/chip/wire.h"

namespace sim {

/// There is one in a process: it implements ports/host/machine.h.
class Core {
public:
    enum class State {
        Stopped,   ///< Not started, or reset and not started again.
        Running,   ///< `run_until` ended between two instructions.
        Sleeping,  ///< It ended in WFI.
        Halted,    ///< For good: after a crash, or in a program that is not the firmware.
    };

    Core(Clock& clock, Bus& bus);

    /// Begins at `entry`, on a fresh stack, with the next `run_until`.
    void start(void (*entry)());

    /// Abandons the firmware at its next access. From anywhere; a running `run_until` returns.
    void stop();

    /// Runs firmware and models until `limit` or until the core is stopped. Where a run ends has no
    /// effect on what the firmware sees. Only from the host's own context.
    void run_until(Time limit);

    /// Makes a running `run_until` return at the firmware's next access.
    void interrupt_run() { limit_ = clock_.now(); }

    /// Takes a fault as if the running instruction had caused it.
    [[noreturn]] void raise_fault(CortexException fault, uint32_t status, uint32_t address = 0);

    State state() const { return state_; }

    /// Whether this build's firmware charges its own computation; without, only register accesses
    /// and kernel calls cost device time and take interrupts.
    static bool charges_work();

    /// The cycles charged so far for the firmware's own code, beside what its accesses cost.
    uint64_t work_cycles() const { return work_cycles_; }

    /// How often the firmware's code passed a mark, and `work_cycles` to the cycle each of the last
    /// `kRecentMarks` times that it did, oldest first.
    static constexpr size_t kRecentMarks = 16;
    struct WorkMark {
        uint64_t count = 0;
        std::deque<uint64_t> recent;
    };
    const std::map<std::string, WorkMark, std::less<>>& work_marks() const { return work_marks_; }

    /// The device time that the core has spent outside WFI since the simulator started.
    Time awake() const { return clock_.now() - asleep_; }

    // The other side of machine.h.
    uint32_t read(uint32_t address, unsigned width);
    void write(uint32_t address, uint32_t value, unsigned width);
    void step();
    void charge_work();
    void mark_work(const char* mark);
    void wait_for_interrupt();
    void return_to_thread();
    [[noreturn]] void halt();

    /// Leaves the firmware for the image whose vector table is at `vector_table`, which the core
    /// cannot run: it halts, unless a listener of `jumped` stands in for the image.
    [[noreturn]] void jump(uint32_t vector_table);
    Signal<uint32_t> jumped;

    CoreClock core_clock;
    Nvic nvic;
    SysTick systick;
    Dwt dwt;
    Scb scb;
    Mpu mpu;
    CoreDebug debug;

private:
    struct Reading {
        uint32_t address;
        uint32_t value;
        bool operator==(const Reading&) const = default;
    };

    void spend(Time time);
    Time cost_of_work();
    Time cost_of_reading(Reading reading);
    void take_interrupts();
    void leave_firmware();

    Clock& clock_;
    Bus& bus_;
    State state_ = State::Stopped;
    Time limit_{};
    Fiber* resume_ = nullptr;
    Time access_cost_;
    uint64_t work_cycles_ = 0;
    Time asleep_{};
    uint64_t work_centicycles_ = 0;  ///< Hundredths of a cycle not yet charged.
    std::map<std::string, WorkMark, std::less<>> work_marks_;

    std::array<Reading, 4> recent_readings_{};
    unsigned readings_ = 0;
    Time spinning_for_{};
    unsigned looks_since_reading_ = 0;
};

}  // namespace sim
