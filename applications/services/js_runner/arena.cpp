#include "applications/services/js_runner/arena.h"

#include <cstring>

#include "lib/daxo/core/check.h"
#include "ports/cpu.h"

namespace {

constexpr uint32_t kEngineTag = 1;

}  // namespace

void JsArena::init(size_t size, std::atomic<bool>* refused) {
    daxo_check(!block_ && size > 0);
    block_ = ::operator new(size);
    block_size_ = size;
    refused_ = refused;
    heap_.init(block_, size);
}

void JsArena::reset() {
    if (!block_) return;
    // The inner heap poisons what it holds free; the system heap wipes the block as its own.
    cpu_unpoison(block_, block_size_);
    ::operator delete(block_);
    block_ = nullptr;
    heap_ = daxo::Heap{};
}

void* JsArena::allocate(size_t size) {
    void* pointer = heap_.allocate(size == 0 ? 1 : size, kEngineTag);
    if (!pointer) {
        refused_->store(true);
        return nullptr;
    }
    // The engine uses all that `usable_size` reports, beyond what it asked for.
    cpu_unpoison(pointer, heap_.inspect(pointer).capacity);
    return pointer;
}

void JsArena::release(void* pointer) {
    if (!pointer) return;
    heap_.inspect(pointer);
    heap_.release(pointer);
}

void* JsArena::reallocate(void* pointer, size_t size) {
    if (!pointer) return allocate(size);
    if (size == 0) {
        release(pointer);
        return nullptr;
    }
    const daxo::Heap::BlockInfo info = heap_.inspect(pointer);
    if (size <= info.capacity) return pointer;
    void* moved = allocate(size);
    if (!moved) return nullptr;
    memcpy(moved, pointer, info.capacity);
    heap_.release(pointer);
    return moved;
}

size_t JsArena::usable_size(const void* pointer) const {
    return pointer ? heap_.inspect(pointer).capacity : 0;
}

bool JsBudget::charge(size_t bytes) {
    if (bytes > kLimit - used_) {
        refused_->store(true);
        return false;
    }
    used_ += bytes;
    return true;
}

void JsBudget::refund(size_t bytes) {
    daxo_check(bytes <= used_);
    used_ -= bytes;
}
