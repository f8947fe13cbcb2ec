// What C++ expects of its run-time library: `new` on our heap, and a crash in place of a throw.
#include <functional>
#include <new>

#include "lib/daxo/core/check.h"
#include "lib/daxo/core/memmgr.h"

void* operator new(size_t size) {
    return pvPortMalloc(size > 0 ? size : 1);
}

void* operator new[](size_t size) {
    return operator new(size);
}

void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return operator new(size);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return operator new(size);
}

void operator delete(void* pointer) noexcept {
    vPortFree(pointer);
}

void operator delete[](void* pointer) noexcept {
    vPortFree(pointer);
}

void operator delete(void* pointer, size_t) noexcept {
    vPortFree(pointer);
}

void operator delete[](void* pointer, size_t) noexcept {
    vPortFree(pointer);
}

void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    vPortFree(pointer);
}

void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
    vPortFree(pointer);
}

// An over-aligned object lies inside a larger block, whose address stands just before the object.

void* operator new(size_t size, std::align_val_t alignment) {
    const auto step = static_cast<size_t>(alignment);
    void* block = pvPortMalloc(size + step);
    auto** object = reinterpret_cast<void**>((reinterpret_cast<uintptr_t>(block) + step) & -step);
    object[-1] = block;
    return object;
}

void* operator new[](size_t size, std::align_val_t alignment) {
    return operator new(size, alignment);
}

void operator delete(void* pointer, std::align_val_t) noexcept {
    if (pointer) vPortFree(static_cast<void**>(pointer)[-1]);
}

void operator delete[](void* pointer, std::align_val_t alignment) noexcept {
    operator delete(pointer, alignment);
}

void operator delete(void* pointer, size_t, std::align_val_t alignment) noexcept {
    operator delete(pointer, alignment);
}

void operator delete[](void* pointer, size_t, std::align_val_t alignment) noexcept {
    operator delete(pointer, alignment);
}

extern "C" [[noreturn]] void __cxa_pure_virtual() {
    daxo_crash("Pure virtual call");
}

namespace std {

void __throw_bad_alloc() {
    daxo_crash("out of memory");
}

void __throw_bad_array_new_length() {
    daxo_crash("out of memory");
}

void __throw_bad_function_call() {
    daxo_crash("Empty function called");
}

void __throw_invalid_argument(const char* message) {
    daxo_crash(message);
}

void __throw_length_error(const char* message) {
    daxo_crash(message);
}

void __throw_logic_error(const char* message) {
    daxo_crash(message);
}

void __throw_out_of_range(const char* message) {
    daxo_crash(message);
}

void __throw_out_of_range_fmt(const char* message, ...) {
    daxo_crash(message);
}

void __throw_overflow_error(const char* message) {
    daxo_crash(message);
}

}  // namespace std
