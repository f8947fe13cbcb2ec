#include "sim/chip/core.h"

#include <signal.h>
#include <ucontext.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "sim/fail.h"

MachineRegisters machine_registers;

namespace sim {
namespace {

// The firmware's host code charges each of its basic blocks as it runs, in hundredths of a cycle of
// the chip's (ports/host/charge_blocks.py). Pending interrupts wait for at most this much of it,
// and the clock moves by as much at once: 4 us at 160 MHz.
constexpr int64_t kWorkPerLook = 640 * 100;

// The checked build's objects charge nothing of their own, so there an access and a lowered mask
// also stand for the instructions around them, and are where interrupts are taken.
constexpr bool kChargesWork = ZELPORA_CHARGES_WORK;

// A peripheral's register, through the bus matrix and a bridge. Where blocks are charged, the code
// around it is charged with them.
constexpr unsigned kCyclesPerAccess = kChargesWork ? 3 : 6;

// A mask lowered: MSR, then ISB; without the charge, it stands for a short function such as a
// kernel call, at the cost of this many accesses.
constexpr unsigned kCyclesPerStep = 2;
constexpr unsigned kAccessesPerStep = 8;

// A loop that polls is hurried along, but never by more than this share of what it has waited.
constexpr int kSpinOvershootDivisor = 8;
constexpr Time kLongestSpinStep = 20us;

Core* core;

/// Turns what the host's processor traps in firmware code into the fault that the chip would take.
void on_host_fault(int signal_number, siginfo_t* info, void* context) {
    const long long pc = static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP];
    const bool in_crash_path = machine_registers.ipsr == CortexExceptionHardFault;
    if (fiber_current() == fiber_host() || in_crash_path) {
        fail("host", "signal %d at pc 0x%llx, address %p", signal_number, pc, info->si_addr);
    }
    fprintf(stderr, "zelpora-sim: the firmware faulted at pc 0x%llx\n", pc);
    if (signal_number == SIGFPE) core->raise_fault(CortexExceptionUsageFault, SCB_CFSR_DIVBYZERO);
    if (signal_number == SIGILL) core->raise_fault(CortexExceptionUsageFault, SCB_CFSR_UNDEFINSTR);
    core->raise_fault(CortexExceptionMemManage, SCB_CFSR_DACCVIOL | SCB_CFSR_MMARVALID,
                      bus_address(info->si_addr));
}

void catch_host_faults() {
    // The fault may be that the running stack is used up.
    static char stack[128 * 1024];
    const stack_t alternate{.ss_sp = stack, .ss_flags = 0, .ss_size = sizeof(stack)};
    sigaltstack(&alternate, nullptr);

    struct sigaction action {};
    action.sa_sigaction = on_host_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;  // The handler never returns.
    for (int number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(number, &action, nullptr);
}

CpuHandler vector_of(unsigned exception) {
    const CpuHandler handler = kVectorTable.handlers[exception - kCpuFirstVector];
    if (!handler) fail("core", "exception %u has no vector", exception);
    return handler;
}

Fiber* fiber_for(void (*function)()) {
    const auto run = [](void* entry) { reinterpret_cast<void (*)()>(entry)(); };
    return fiber_create(run, reinterpret_cast<void*>(function));
}

}  // namespace

Core::Core(Clock& clock, Bus& bus)
    : core_clock(clock),
      nvic(bus),
      systick(bus, clock, core_clock, nvic),
      dwt(bus, core_clock),
      scb(bus, nvic),
      mpu(bus),
      debug(bus),
      clock_(clock),
      bus_(bus) {
    const auto set_cost = [this] {
        access_cost_ = duration_of(kCyclesPerAccess, core_clock.frequency());
    };
    set_cost();
    core_clock.frequency_changed.listen(set_cost);
    core = this;
    catch_host_faults();
}

void Core::start(void (*entry)()) {
    fiber_destroy_all();
    machine_registers = {};
    resume_ = fiber_for(entry);
    state_ = State::Running;
}

void Core::stop() {
    state_ = State::Stopped;
    interrupt_run();
}

void Core::run_until(Time limit) {
    limit_ = limit;
    if (state_ == State::Running || state_ == State::Sleeping) {
        if (clock_.now() < limit_) fiber_switch(resume_);
        return;
    }
    const Time before = clock_.now();
    while (clock_.now() < limit_) clock_.advance_to(std::min(clock_.next_event(), limit_));
    asleep_ += clock_.now() - before;  // not running counts as asleep
}

void Core::leave_firmware() {
    const int error_number = errno;
    resume_ = fiber_current();
    fiber_switch(fiber_host());
    errno = error_number;
}

bool Core::charges_work() {
    return kChargesWork;
}

Time Core::cost_of_work() {
    work_centicycles_ += kWorkPerLook - machine_work_left;
    machine_work_left = kWorkPerLook;
    const uint64_t cycles = work_centicycles_ / 100;
    work_centicycles_ %= 100;
    work_cycles_ += cycles;
    return duration_of(cycles, core_clock.frequency());
}

void Core::spend(Time time) {
    clock_.advance_to(clock_.now() + time + cost_of_work());
    if (clock_.now() >= limit_) leave_firmware();
    if (nvic.preempts()) take_interrupts();
}

void Core::take_interrupts() {
    // PendSV's handler returns in whichever task it switched to, which then goes on from here.
    while (nvic.preempts()) {
        spinning_for_ = {};  // The handler's readings are not the interrupted loop's.
        vector_of(nvic.enter())();
        nvic.leave();
    }
}

Time Core::cost_of_reading(Reading reading) {
    if (reading.address == DWT->CYCCNT.address()) reading.value = 0;
    if (std::ranges::find(recent_readings_, reading) == recent_readings_.end()) {
        recent_readings_[readings_++ % recent_readings_.size()] = reading;
        spinning_for_ = {};
    }
    const Time hurried = std::min({spinning_for_ / kSpinOvershootDivisor, kLongestSpinStep,
                                   clock_.next_event() - clock_.now()});
    const Time cost = std::max(access_cost_, hurried);
    spinning_for_ += cost;
    return cost;
}

uint32_t Core::read(uint32_t address, unsigned width) {
    const uint32_t value = bus_.read(address, width);
    looks_since_reading_ = 0;
    spend(cost_of_reading({address, value}));
    return value;
}

void Core::write(uint32_t address, uint32_t value, unsigned width) {
    bus_.write(address, value, width);
    spinning_for_ = {};
    spend(access_cost_);
}

void Core::step() {
    spinning_for_ = {};
    spend(kChargesWork ? duration_of(kCyclesPerStep, core_clock.frequency())
                       : kAccessesPerStep * access_cost_);
}

void Core::charge_work() {
    // Firmware code that the host calls directly, as a test does, is no thread of the chip's.
    if (fiber_current() == fiber_host()) {
        machine_work_left = kWorkPerLook;
        return;
    }
    // A poll loop that computes this much between its readings is not waiting.
    if (++looks_since_reading_ > 1) spinning_for_ = {};
    // The models that the clock runs make system calls, and the block may be reading errno.
    const int error_number = errno;
    spend({});
    errno = error_number;
}

void Core::mark_work(const char* mark) {
    // With the block's charge that is not yet taken off.
    const uint64_t centicycles = work_centicycles_ + (kWorkPerLook - machine_work_left);
    WorkMark& passed = work_marks_[mark];
    ++passed.count;
    passed.recent.push_back(work_cycles_ + centicycles / 100);
    if (passed.recent.size() > kRecentMarks) passed.recent.pop_front();
}

void Core::wait_for_interrupt() {
    state_ = State::Sleeping;
    while (!nvic.wakes() || state_ == State::Stopped) {
        if (clock_.now() >= limit_) {
            leave_firmware();
        } else {
            const Time before = clock_.now();
            clock_.advance_to(std::min(clock_.next_event(), limit_));
            asleep_ += clock_.now() - before;
        }
    }
    state_ = State::Running;
    step();
}

void Core::return_to_thread() {
    nvic.leave();
    step();
}

void Core::jump(uint32_t vector_table) {
    fprintf(stderr, "zelpora-sim: the firmware left for the image at 0x%08x\n", vector_table);
    jumped(vector_table);
    halt();
}

void Core::halt() {
    if (state_ != State::Stopped) state_ = State::Halted;
    leave_firmware();
    fail("core", "resumed after a halt");
}

void Core::raise_fault(CortexException fault, uint32_t status, uint32_t address) {
    const unsigned exception = scb.note_fault(fault, status, address);
    nvic.enter(exception);
    fiber_switch(fiber_for(vector_of(exception)));
    fail("core", "resumed after a fault");
}

}  // namespace sim

uint32_t machine_read(uint32_t address, unsigned width) {
    return sim::core->read(address, width);
}

void machine_write(uint32_t address, uint32_t value, unsigned width) {
    sim::core->write(address, value, width);
}

void machine_step() {
    sim::core->step();
}

int64_t machine_work_left = sim::kWorkPerLook;

uint64_t machine_work_cycles() {
    return sim::core->work_cycles();
}

void machine_charge_work() {
    sim::core->charge_work();
}

void machine_mark_work(const char* mark) {
    sim::core->mark_work(mark);
}

void machine_wait_for_interrupt() {
    sim::core->wait_for_interrupt();
}

void machine_return_to_thread() {
    sim::core->return_to_thread();
}

void machine_halt() {
    sim::core->halt();
}

void machine_jump(uint32_t vector_table) {
    sim::core->jump(vector_table);
}

#ifdef __SANITIZE_ADDRESS__
// The firmware's stacks are abandoned at a reset, and with them whatever host code held there.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:use_sigaltstack=0";
}

extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1";
}
#endif
