#include "lib/daxo/core/heap.h"

#include "lib/daxo/core/check.h"

namespace daxo {

struct Heap::Header {
    /// Free: the offset of the next free block. Allocated: `kAllocated`, the tag, and by how many
    /// steps of 8 bytes the block exceeds its charge.
    uint32_t link;
    /// Header included; with `kAllocated` while the block is.
    uint32_t size;
};

namespace {

constexpr uint32_t kAllocated = 0x80000000;
constexpr uint32_t kSlackBits = 2;
constexpr uint32_t kSlackMask = (1u << kSlackBits) - 1;

/// A rest this small is not worth a block of its own.
constexpr size_t kMaxSlack = 2 * Heap::kHeaderSize;

constexpr char kCorrupt[] = "FreeRTOS Assert";

}  // namespace

// A macro, because a function would not be inlined across the sanitizer's attribute.
#define HEADER_AT(offset) reinterpret_cast<Header*>(base_ + (offset))

CPU_UNCHECKED void Heap::init(void* start, size_t size) {
    static_assert(sizeof(Header) == kHeaderSize);

    const size_t padding = -reinterpret_cast<uintptr_t>(start) & (kAlignment - 1);
    base_ = static_cast<std::byte*>(start) + padding;
    total_ = size - padding;
    end_ = (total_ - kHeaderSize) & ~(kAlignment - 1);
    first_free_ = unused_ = 0;
    free_ = minimum_free_ = end_;
    *HEADER_AT(0) = {.link = end_, .size = end_};
    *HEADER_AT(end_) = {};
    cpu_poison(base_, end_ + kHeaderSize);
}

CPU_UNCHECKED void* Heap::allocate(size_t size, uint32_t tag, size_t& unclear) {
    if (size == 0 || size > free_) return nullptr;
    const uint32_t charge = charge_for(size);

    uint32_t* link = &first_free_;
    while (*link != end_ && HEADER_AT(*link)->size < charge) link = &HEADER_AT(*link)->link;
    if (*link == end_) return nullptr;

    const uint32_t offset = *link;
    Header* block = HEADER_AT(offset);
    if (block->size - charge > kMaxSlack) {
        *link += charge;
        *HEADER_AT(*link) = {.link = block->link, .size = block->size - charge};
        block->size = charge;
    } else {
        *link = block->link;
    }

    free_ -= block->size;
    if (free_ < minimum_free_) minimum_free_ = free_;
    block->link = kAllocated | tag << kSlackBits | (block->size - charge) / kAlignment;
    auto* bytes = reinterpret_cast<std::byte*>(block + 1);
    const uint32_t end = offset + block->size;
    block->size |= kAllocated;

    // What blocks held before was wiped as they were freed; a block that reaches past it is the
    // caller's to clear, with its padding, which a reallocation carries over.
    unclear = 0;
    if (end > unused_) {
        unused_ = end;
        unclear = end - offset - kHeaderSize;
    }
    cpu_unpoison(bytes, size);
    return bytes;
}

CPU_UNCHECKED Heap::BlockInfo Heap::inspect(const void* pointer) const {
    const uintptr_t offset =
        reinterpret_cast<uintptr_t>(pointer) - reinterpret_cast<uintptr_t>(base_) - kHeaderSize;
    daxo_check(offset < end_ && offset % kAlignment == 0, kCorrupt);

    const Header* block = HEADER_AT(offset);
    daxo_check(block->size & block->link & kAllocated, kCorrupt);
    const uint32_t size = block->size & ~kAllocated;
    daxo_assert(size > kHeaderSize && size <= end_ - offset);
    return {
        .capacity = size - kHeaderSize,
        .charge = size - (block->link & kSlackMask) * kAlignment,
        .tag = (block->link & ~kAllocated) >> kSlackBits,
    };
}

CPU_UNCHECKED void Heap::release(void* pointer) {
    const uint32_t offset = static_cast<std::byte*>(pointer) - base_ - kHeaderSize;
    Header* block = HEADER_AT(offset);
    block->size &= ~kAllocated;
    free_ += block->size;
    cpu_poison(block, block->size);

    uint32_t* link = &first_free_;
    uint32_t previous = end_;
    while (*link < offset) {
        previous = *link;
        link = &HEADER_AT(previous)->link;
    }
    block->link = *link;
    *link = offset;

    // A header that a merge takes inside a free block is cleared, as the block's bytes are.
    if (block->link != end_ && offset + block->size == block->link) {
        Header* next = HEADER_AT(block->link);
        *block = {.link = next->link, .size = block->size + next->size};
        *next = {};
    }
    if (Header* before = HEADER_AT(previous); previous + before->size == offset) {
        *before = {.link = block->link, .size = before->size + block->size};
        *block = {};
    }
}

CPU_UNCHECKED size_t Heap::largest_free_block() const {
    size_t largest = 0;
    for (uint32_t at = first_free_; at != end_; at = HEADER_AT(at)->link) {
        if (HEADER_AT(at)->size > largest) largest = HEADER_AT(at)->size;
    }
    return largest;
}

CPU_UNCHECKED size_t Heap::list_free_blocks(FreeBlock* blocks, size_t capacity) const {
    size_t count = 0;
    for (uint32_t at = first_free_; at != end_; at = HEADER_AT(at)->link, ++count) {
        if (count < capacity) blocks[count] = {HEADER_AT(at), HEADER_AT(at)->size};
    }
    return count;
}

}  // namespace daxo
