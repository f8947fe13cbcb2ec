/// A first-fit allocator over one region. Private to the runtime; the caller does the locking.
#pragma once

#include <cstddef>
#include <cstdint>

namespace daxo {

/// Each block starts with an 8-byte header. Free blocks form a list in address order and merge with
/// their neighbours. Under AddressSanitizer everything but the bytes that were asked for is
/// poisoned, headers included.
///
/// Where each block is wiped as it is freed, the free bytes are zero wherever a block has been
/// before: only the bytes that no block has held yet, and a free block's header, may hold
/// anything. A block made wholly of the others is known to be clear.
class Heap {
public:
    static constexpr size_t kHeaderSize = 8;
    static constexpr size_t kAlignment = 8;

    /// The largest tag. A block's tag is the caller's to choose; it says whose block it is.
    static constexpr uint32_t kMaxTag = (1u << 29) - 1;

    struct BlockInfo {
        size_t capacity;  ///< What the user may use, which can be more than was asked for.
        size_t charge;    ///< The request, with header and rounding.
        uint32_t tag;
    };

    struct FreeBlock {
        const void* address;
        size_t size;
    };

    static constexpr size_t charge_for(size_t size) {
        return (size + kHeaderSize + kAlignment - 1) & ~(kAlignment - 1);
    }

    void init(void* start, size_t size);
    bool ready() const { return base_ != nullptr; }

    /// Null when nothing fits. For a caller that wipes each block's capacity before its release,
    /// `unclear` is 0 for a block that is zero, capacity and all; else it is the capacity, which
    /// the caller clears.
    void* allocate(size_t size, uint32_t tag, size_t& unclear);

    /// The same, for a caller that clears nothing.
    void* allocate(size_t size, uint32_t tag) {
        size_t unclear;
        return allocate(size, tag, unclear);
    }

    /// Crashes unless `pointer` is an allocated block of this heap. Needs no lock.
    BlockInfo inspect(const void* pointer) const;

    /// `pointer` has passed `inspect`.
    void release(void* pointer);

    size_t total() const { return total_; }
    size_t free_bytes() const { return free_; }
    size_t minimum_free_bytes() const { return minimum_free_; }
    size_t largest_free_block() const;

    /// Fills in up to `capacity` entries and returns how many free blocks there are.
    size_t list_free_blocks(FreeBlock* blocks, size_t capacity) const;

private:
    struct Header;

    // Offsets in place of pointers keep the header at 8 bytes on a 64-bit host.
    std::byte* base_ = nullptr;
    uint32_t first_free_ = 0;
    uint32_t end_ = 0;     ///< The end marker, where the free list stops.
    uint32_t unused_ = 0;  ///< No block has yet held the bytes from this offset on.
    size_t total_ = 0;
    size_t free_ = 0;
    size_t minimum_free_ = 0;
};

}  // namespace daxo
