#include "ports/host/fiber.h"

#include <sys/mman.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ports/cpu.h"

struct Fiber {
    void* stack_pointer;
    const void* stack;  ///< Its lowest address; null until the slot is first used.
    size_t stack_size;
    void (*entry)(void*);  ///< Null while the slot is free.
    void* context;
};

/// Pushes the callee-saved registers, stores the stack pointer in `*from` and resumes `to`.
extern "C" void fiber_swap_stacks(void** from, void* to);
asm(R"(
    .pushsection .text
fiber_swap_stacks:
    .irp name, rbp, rbx, r12, r13, r14, r15
    pushq %\name
    .endr
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    .irp name, r15, r14, r13, r12, rbx, rbp
    popq %\name
    .endr
    ret
    .popsection
)");

namespace {

// The stacks lie between the chip's SRAM and its peripherals, at the same addresses on every run.
constexpr uintptr_t kFirstSlot = 0x2100'0000;
constexpr size_t kSlotSize = 512 * 1024;
constexpr size_t kGuardSize = 64 * 1024;
constexpr size_t kSavedRegisterCount = 6;

std::array<Fiber, 960> fibers;
Fiber host;
Fiber* current = &host;

[[noreturn]] void fail(const char* message) {
    fprintf(stderr, "fiber: %s\n", message);
    abort();
}

#ifdef __SANITIZE_ADDRESS__
void announce_switch(const Fiber& next) {
    void* no_fake_stack;
    __sanitizer_start_switch_fiber(&no_fake_stack, next.stack, next.stack_size);
}

void confirm_switch() {
    // The very first switch leaves the host's stack, which is how its extent becomes known.
    const bool first = host.stack == nullptr;
    __sanitizer_finish_switch_fiber(nullptr, first ? &host.stack : nullptr,
                                    first ? &host.stack_size : nullptr);
}
#else
void announce_switch(const Fiber&) {}
void confirm_switch() {}
#endif

void start() {
    confirm_switch();
    current->entry(current->context);
    fail("an entry function returned");
}

Fiber& free_slot() {
    for (Fiber& fiber : fibers) {
        if (!fiber.entry) return fiber;
    }
    fail("too many threads");
}

void map_stack(Fiber& fiber) {
    const uintptr_t slot = kFirstSlot + (&fiber - fibers.data()) * kSlotSize;
    auto* stack = reinterpret_cast<char*>(slot + kGuardSize);
    fiber.stack_size = kSlotSize - kGuardSize;
    fiber.stack = mmap(stack, fiber.stack_size, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (fiber.stack != stack) fail("a stack's address is taken");
}

}  // namespace

Fiber* fiber_create(void (*entry)(void*), void* context) {
    Fiber& fiber = free_slot();
    if (!fiber.stack) map_stack(fiber);
    cpu_unpoison(fiber.stack, fiber.stack_size);

    auto* top = reinterpret_cast<uintptr_t*>(uintptr_t(fiber.stack) + fiber.stack_size);
    *--top = 0;  // The return address of `start`, where backtraces end.
    *--top = reinterpret_cast<uintptr_t>(start);
    for (size_t i = 0; i < kSavedRegisterCount; ++i) *--top = 0;

    fiber.stack_pointer = top;
    fiber.entry = entry;
    fiber.context = context;
    return &fiber;
}

void fiber_destroy(Fiber* fiber) {
    if (fiber == current) fail("the running fiber was destroyed");
    fiber->entry = nullptr;
}

void fiber_destroy_all() {
    for (Fiber& fiber : fibers) fiber_destroy(&fiber);
}

void fiber_switch(Fiber* next) {
    if (next == current) return;
    Fiber* previous = current;
    current = next;
    announce_switch(*next);
    fiber_swap_stacks(&previous->stack_pointer, next->stack_pointer);
    confirm_switch();
}

Fiber* fiber_current() {
    return current;
}

Fiber* fiber_host() {
    return &host;
}
