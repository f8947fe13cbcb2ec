/*
 * Checks the heap at two levels. A daxo::Heap over a region of 256 bytes lets the tests count
 * every byte of headers, rounding and splitting, while the memmgr and pvPort functions are tested
 * on the heap that threads share. On that one the tests look at wiping, limits, fatal errors and
 * the accounting by thread and by span. Several tests compare free bytes before and after, so an
 * allocation added between the two readings changes their result.
 */
#include <gmock/gmock.h>

#include <random>
#include <span>

#include "lib/daxo/core/heap.h"
#include "tests/unit/harness/kernel.h"

// Declared by hand so that a test can call the calloc replacement directly, under the name that
// the linker's wrap option gives it.
extern "C" void* __wrap_calloc(size_t count, size_t size);

namespace {

using testing::Each;
using testing::HasSubstr;

// Copies memory that may be freed or padding. It lifts the sanitizer's poison first, as the read
// would otherwise stop the test, and does not put it back.
std::vector<uint8_t> bytes_at(const void* start, size_t size) {
    cpu_unpoison(start, size);
    const auto* first = static_cast<const uint8_t*>(start);
    return {first, first + size};
}

TEST(Heap, HasItsSizeAndChargesHeaderAndRounding) {
    EXPECT_EQ(memmgr_get_total_heap(), 2'251'264u);

    alignas(8) static std::byte region[256];
    daxo::Heap heap;
    heap.init(region, sizeof(region));
    // Measures what an allocation takes from the free bytes and leaves the block allocated. A
    // request is rounded up to a multiple of 8 and gets a header of 8, so 1 and 8 both take 16,
    // while 9 takes 24.
    const auto charge = [&](size_t size) {
        const size_t before = heap.free_bytes();
        heap.allocate(size, 0);
        return before - heap.free_bytes();
    };
    // The small blocks allocated between the two holes keep them from merging when they are
    // released.
    void* hole_of_40 = heap.allocate(32, 0);
    EXPECT_EQ(charge(1), 16u);
    void* hole_of_48 = heap.allocate(40, 0);
    EXPECT_EQ(charge(8), 16u);
    EXPECT_EQ(charge(9), 24u);

    heap.release(hole_of_40);
    heap.release(hole_of_48);
    // The request needs 24 and goes to the hole of 40. The rest of 16 stays with the block, so the
    // free bytes fall by 40 although the block's own charge is 24.
    EXPECT_EQ(charge(16), 40u) << "a rest of 16 is not split off";
    EXPECT_EQ(heap.inspect(hole_of_40).charge, 24u);
    // The hole of 48 leaves a rest of 24, which is enough to split off, so only 24 are taken.
    EXPECT_EQ(charge(16), 24u);
    // The low point was before the two releases, with 104 bytes free. The later allocations start
    // from 192 and come down only to 128, so they don't move it.
    EXPECT_EQ(heap.minimum_free_bytes(), 256u - 8 - 40 - 16 - 48 - 16 - 24);
}

TEST(Heap, HandsOutZerosKeepsContentsAndMergesAgain) {
    const size_t free_before = memmgr_get_free_heap();
    const size_t largest_before = memmgr_heap_get_max_free_block();

    // The default seed gives the same sequence in each run, so a failure can be repeated.
    std::minstd_rand random;
    std::array<std::span<uint8_t>, 64> blocks;
    for (int step = 0; step < 3000; ++step) {
        const uint8_t slot = random() % blocks.size();
        // About one step in four asks for size 0, which gives the block back. The others ask for 1
        // to 300 bytes, so blocks are created, grown, shrunk and freed in a mixed order.
        const size_t size = random() % 4 == 0 ? 0 : 1 + random() % 300;
        std::span<uint8_t>& block = blocks[slot];

        // A resized block must keep the shorter of the two lengths: going from 100 to 250 bytes
        // keeps 100 and must show 150 zeros after them.
        const size_t kept = std::min(size, block.size());
        block = {static_cast<uint8_t*>(memmgr_realloc(block.data(), size)), size};
        ASSERT_EQ(uintptr_t(block.data()) % 8, 0u);
        ASSERT_EQ(size_t(std::ranges::count(block.first(kept), slot + 1)), kept);
        ASSERT_EQ(size_t(std::ranges::count(block.subspan(kept), 0)), size - kept);
        // The fill is 1 to 64 by slot and never 0, so it differs from fresh memory and from the
        // bytes of other slots.
        std::ranges::fill(block, slot + 1);
    }
    for (const auto& block : blocks) vPortFree(block.data());
    // Equal free bytes prove that nothing leaked; an equal largest block proves that the pieces
    // merged again.
    EXPECT_EQ(memmgr_get_free_heap(), free_before);
    EXPECT_EQ(memmgr_heap_get_max_free_block(), largest_before);
}

TEST(Heap, WipesWhatIsFreedAndClearsWhatIsHandedOut) {
    void* block = memset(pvPortMalloc(100), 0x5A, 100);
    vPortFree(block);
    EXPECT_THAT(bytes_at(block, 100), Each(0));
    // Getting the same address back matters, as only then does the next check look at memory that
    // held 0x5A.
    ASSERT_EQ(pvPortMalloc(100), block);
    EXPECT_THAT(bytes_at(block, 100), Each(0));
    vPortFree(block);
}

TEST(Heap, KnowsABlockToBeClearWhereBlocksWereBefore) {
    // Bytes that no block has held are not known; a block made where others were, merged headers
    // included, is clear as they were wiped.
    alignas(8) static std::byte region[256];
    // A pattern other than zero, so that bytes wrongly taken for clear would show.
    memset(region, 0xA5, sizeof(region));
    daxo::Heap heap;
    heap.init(region, sizeof(region));
    // Wipes the full capacity and not just the requested size, because padding counts as clear
    // later too. The capacity has to be read while the block is still allocated, and its padding
    // unpoisoned before the write.
    const auto wipe_and_release = [&](void* bytes) {
        const size_t capacity = heap.inspect(bytes).capacity;
        cpu_unpoison(bytes, capacity);
        memset(bytes, 0, capacity);
        heap.release(bytes);
    };
    const auto allocate = [&](size_t size) {
        // Starts at a value that no block can have, so a count that the heap failed to set would
        // stand out.
        size_t unclear = SIZE_MAX;
        void* bytes = heap.allocate(size, 0, unclear);
        return std::pair(static_cast<std::byte*>(bytes), unclear);
    };

    const auto [first, first_unclear] = allocate(20);
    EXPECT_EQ(first_unclear, 24u) << "the padding too";
    const auto [second, second_unclear] = allocate(40);
    EXPECT_EQ(second_unclear, 40u);
    const auto [third, third_unclear] = allocate(8);
    memset(first, 0x11, 20);
    memset(second, 0x22, 40);
    memset(third, 0x33, 8);
    // The first block, released last, merges with the second. Together they offer 24 + 8 + 40 = 72
    // bytes, where the 8 are the second block's header.
    wipe_and_release(second);
    wipe_and_release(first);

    const auto [both, both_unclear] = allocate(72);
    ASSERT_EQ(both, first);
    EXPECT_EQ(both_unclear, 0u);
    EXPECT_THAT(bytes_at(both, 72), Each(0))
        << "the second block's header was cleared as it merged";
    wipe_and_release(both);
    wipe_and_release(third);

    // 82 rounds up to 88, which is the 72 from before plus the third block's header and its 8
    // bytes.
    const auto [within, within_unclear] = allocate(82);
    ASSERT_EQ(within, first);
    EXPECT_EQ(within_unclear, 0u);
    EXPECT_THAT(bytes_at(within, 88), Each(0)) << "the third block's header and padding too";
    wipe_and_release(within);

    // Past the third block, no block has been.
    const auto [beyond, beyond_unclear] = allocate(90);
    // Rounded to 96, the request is larger than the 88 bytes known to be clear. The count is for
    // the whole block and not for the 8 bytes of difference.
    EXPECT_EQ(beyond_unclear, 96u);
}

TEST(Heap, StopsOnWhatItCannotServe) {
    EXPECT_DEATH(pvPortMalloc(0), "malloc\\(0\\)");
    // All free bytes cannot be served as one block, since its header needs room too.
    EXPECT_DEATH(pvPortMalloc(memmgr_get_free_heap()), "out of memory");
    // Rounding this size up to a multiple of 8 would wrap around to 0 and look like a tiny
    // request.
    EXPECT_DEATH(pvPortMalloc(SIZE_MAX - 3), "out of memory");
    // The product wraps around to 2, so without an overflow check calloc would return a block far
    // too small.
    EXPECT_DEATH(__wrap_calloc(SIZE_MAX / 2 + 2, 2), "out of memory");

    void* block = pvPortMalloc(32);
    // The address of a local variable was never handed out by the heap. A death test runs its
    // statement in a child process, so the block is still allocated here afterwards.
    EXPECT_DEATH(vPortFree(&block), "FreeRTOS Assert");
    vPortFree(block);
    EXPECT_DEATH(vPortFree(block), "FreeRTOS Assert");
}

TEST(Heap, TellsWhetherALengthFromOutsideIsSafe) {
    // The answer keeps 128 KiB in reserve and counts 8 bytes for the header, so this is the
    // largest length that still gets a yes.
    const size_t limit = memmgr_get_free_heap() - 128 * 1024 - 8;
    EXPECT_TRUE(memmgr_can_allocate(limit));
    for (const size_t size : {size_t{0}, limit + 1, SIZE_MAX})
        EXPECT_FALSE(memmgr_can_allocate(size));

    void* first = pvPortMalloc(1'000'000);
    // Stays allocated to keep the freed million apart from the rest of the heap, so no single
    // piece has 1,500,000 bytes.
    pvPortMalloc(100'000);
    vPortFree(first);
    EXPECT_FALSE(memmgr_can_allocate(1'500'000)) << "enough is free, but not in one piece";
    // In parts, what is free counts as long as the largest part finds a block.
    const size_t usable = memmgr_get_free_heap() - 128 * 1024 - 64;
    // What the largest free block can hold after its header. A part 8 bytes longer finds no block,
    // even though the total is unchanged.
    const size_t largest = memmgr_heap_get_max_free_block() - 8;
    EXPECT_TRUE(memmgr_can_allocate_parts(usable, largest));
    EXPECT_FALSE(memmgr_can_allocate_parts(usable, largest + 8));
    EXPECT_FALSE(memmgr_can_allocate_parts(usable + 1024, 1024));

    memmgr_heap_printf_free_blocks();
    // The hole left by the first block shows up in the list with its size of a little over a
    // million.
    EXPECT_THAT(test::console(), testing::ContainsRegex("A 0x2[0-9a-f]{7} S 1000[0-9]{3}\r\n"));
}

TEST(Heap, TracesAThreadsBalance) {
    static void* kept;
    // The first pair cancels out and the second block stays, so the balance is 100 rounded to 104
    // plus 8 for the header: 112.
    const auto body = [](void*) -> int32_t {
        vPortFree(pvPortMalloc(100));
        kept = pvPortMalloc(100);
        return int32_t(memmgr_heap_get_thread_memory(daxo_thread_get_current_id()));
    };
    daxo::Owned<DaxoThread, daxo_thread_free> thread{
        daxo_thread_alloc_ex("Leaky", 1024, body, nullptr)};
    daxo_thread_enable_heap_trace(thread);

    daxo_thread_start(thread);
    daxo_thread_join(thread);
    EXPECT_EQ(daxo_thread_get_return_code(thread), 112);
    EXPECT_THAT(test::console(), HasSubstr("[E][DaxoThread] \033[0mLeaky allocation balance: 112"));
    // The balance can't be asked for once the thread has ended; SIZE_MAX stands for no answer.
    EXPECT_EQ(memmgr_heap_get_thread_memory(thread), SIZE_MAX);

    // What another thread frees in time is no leak, even if the block is handed out again.
    daxo_thread_start(thread);
    // Lets the second run store its block in kept. Without the sleep, kept would still point to
    // the block of the first run.
    daxo_delay_tick(2);
    vPortFree(kept);
    pvPortMalloc(100);
    daxo_thread_join(thread);
    EXPECT_THAT(test::console(), HasSubstr("[I][DaxoThread] \033[0mLeaky allocation balance: 0"));
}

TEST(Heap, ASpanCountsWhatItsBlocksStillHold) {
    using daxo::Heap;
    // Made before the span, so freeing it inside the span must not lower what the span holds.
    void* before = pvPortMalloc(40);
    void* made_there = nullptr;
    memmgr_heap_span_begin();
    {
        // A traced thread's blocks join the span too, while its balance stays its own.
        static void* made_elsewhere;
        const daxo::Owned<DaxoThread, daxo_thread_free> thread{daxo_thread_alloc_ex(
            "Maker", 1024,
            [](void*) {
                made_elsewhere = pvPortMalloc(100);
                return int32_t(memmgr_heap_get_thread_memory(daxo_thread_get_current_id()));
            },
            nullptr)};
        daxo_thread_enable_heap_trace(thread);
        daxo_thread_start(thread);
        daxo_thread_join(thread);
        EXPECT_EQ(daxo_thread_get_return_code(thread), int32_t(Heap::charge_for(100)));
        made_there = made_elsewhere;
    }
    // Only the final size counts: 20 rounds to 24 and takes 32 with its header, and the 10 bytes
    // from before leave no trace.
    void* grown = memmgr_realloc(pvPortMalloc(10), 20);
    vPortFree(before);
    memmgr_heap_span_end();
    // Comes after the end of the span and is not counted, so 112 + 32 = 144 bytes remain.
    vPortFree(pvPortMalloc(40));
    EXPECT_EQ(memmgr_heap_span_held(), Heap::charge_for(100) + Heap::charge_for(20));

    // A span goes on following its blocks after its end, so a later release still lowers the sum.
    vPortFree(made_there);
    EXPECT_EQ(memmgr_heap_span_held(), Heap::charge_for(20));

    // A new span forgets what the last one made.
    memmgr_heap_span_begin();
    // Belongs to the previous span. Were it subtracted here, the count would fall below zero and
    // wrap around.
    vPortFree(grown);
    void* kept = pvPortMalloc(30);
    EXPECT_EQ(memmgr_heap_span_held(), Heap::charge_for(30));
    vPortFree(kept);
    EXPECT_EQ(memmgr_heap_span_held(), 0u);
    memmgr_heap_span_end();
}

#ifdef __SANITIZE_ADDRESS__
TEST(Heap, SanitizerSeesOverrunAndUseAfterFree) {
    auto* block = static_cast<volatile char*>(pvPortMalloc(13));
    // Byte 13 lies in the padding up to 16, so it is inside the block's memory but must be
    // poisoned all the same. The volatile access keeps the compiler from dropping the write.
    EXPECT_DEATH(block[13] = 1, "AddressSanitizer: use-after-poison");

    DaxoString* string = daxo_string_alloc();
    daxo_string_free(string);
    EXPECT_DEATH(daxo_string_size(string), "AddressSanitizer: use-after-poison");
}
#endif

}  // namespace
