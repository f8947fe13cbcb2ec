/*
 * Brings the core from reset to `firmware_main`, and reports the heap's range and the image's end
 * from linker symbols.
 */
#include <cstring>

#include "ports/cpu.h"

// From sections.ld.
extern "C" char __vectors[], __data_image[], __data_start[], __data_end[], __bss_start[],
    __bss_end[], __heap_start[], __heap_end[], __image_end[];

namespace {

constexpr uintptr_t kVtorAddress = 0xE000ED08;
constexpr uintptr_t kCpacrAddress = 0xE000ED88;
constexpr uint32_t kCpacrFpuFullAccess = 0xFu << 20;

}  // namespace

extern "C" [[noreturn]] void Reset_Handler() {
    cpu_store<uint32_t>(kVtorAddress, reinterpret_cast<uintptr_t>(__vectors));
    cpu_store<uint32_t>(kCpacrAddress, kCpacrFpuFullAccess);
    // Until this completes, a floating-point instruction could still fault.
    cpu_synchronize();

    // Static variables hold no defined values until both calls are done.
    memcpy(__data_start, __data_image, __data_end - __data_start);
    memset(__bss_start, 0, __bss_end - __bss_start);
    firmware_main();
}

// `kVectorTable` starts at exception 2, so the reset entry stands apart; `used` keeps it though no
// code refers to it.
[[gnu::section(".reset_vector"), gnu::used]] static const CpuHandler kResetVector = Reset_Handler;

CpuMemory cpu_heap_memory() {
    return {__heap_start, static_cast<size_t>(__heap_end - __heap_start)};
}

uintptr_t cpu_image_end() {
    return reinterpret_cast<uintptr_t>(__image_end);
}

/// Named by a function-local static that has a destructor, which never runs here.
void* __dso_handle;
