/// The one block of memory that a script's engine lives in. Full, it refuses; it never stops the
/// system, since a script decides how much it asks for.
#pragma once

#include <atomic>
#include <cstddef>

#include "lib/daxo/core/heap.h"

class JsArena {
public:
    JsArena() = default;
    JsArena(const JsArena&) = delete;
    JsArena& operator=(const JsArena&) = delete;
    ~JsArena() { reset(); }

    /// Takes `size` bytes of the system heap; the caller has checked that they can be had.
    void init(size_t size, std::atomic<bool>* refused);
    void reset();
    bool ready() const { return block_ != nullptr; }

    /// Null, and the mark set, when nothing fits.
    void* allocate(size_t size);
    void release(void* pointer);
    void* reallocate(void* pointer, size_t size);
    size_t usable_size(const void* pointer) const;

    size_t size() const { return heap_.total(); }
    size_t used() const { return heap_.total() - heap_.free_bytes(); }

private:
    void* block_ = nullptr;
    size_t block_size_ = 0;
    daxo::Heap heap_;
    std::atomic<bool>* refused_ = nullptr;
};

/// What one app thread may take of the system heap for its timers, stored pairs and transfers.
class JsBudget {
public:
    static constexpr size_t kLimit = 256 * 1024;

    explicit JsBudget(std::atomic<bool>* refused) : refused_(refused) {}

    /// False, with nothing charged and the mark set, beyond the limit.
    bool charge(size_t bytes);
    void refund(size_t bytes);
    size_t used() const { return used_; }

private:
    size_t used_ = 0;
    std::atomic<bool>* refused_;
};
