// The last step of the hand-over to the update stage: the copy of its image and the jump into it.
#include <cstring>

#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_power.h"
#include "tests/unit/harness/kernel.h"

namespace {

constexpr size_t kImageWords = 1024;
constexpr size_t kGuardWords = 16;
constexpr uint32_t kGuard = 0xD1E5A5A5;

/// Where the case puts the image: its copy, and guards before and after all that it may touch.
struct Layout {
    uint32_t* start;  ///< of the area: guards, then the union of both ranges, then guards
    size_t words;
    uint32_t* destination;
};
Layout layout;

alignas(8) uint8_t stage_stack[2048];

uint32_t pattern(size_t word) {
    return 0x5A5A0000u + static_cast<uint32_t>(word);
}

extern "C" [[noreturn]] void stage_entered();

/// A vector table whose reset entry lies behind it: two instructions that continue in
/// `stage_entered`, whose address follows them. A pattern fills the rest.
void build_image(uint32_t* at, const uint32_t* destination) {
    at[0] = reinterpret_cast<uintptr_t>(stage_stack + sizeof stage_stack);
    at[1] = reinterpret_cast<uintptr_t>(destination + 2) | 1;
    at[2] = 0x4700'4800;  // ldr r0, [pc, #0]; bx r0
    at[3] = reinterpret_cast<uintptr_t>(stage_entered);
    for (size_t word = 4; word < kImageWords; ++word) at[word] = pattern(word);
}

void stage_entered() {
    uint32_t msp;
    asm volatile("mrs %0, msp" : "=r"(msp));
    // Below the top of the image's stack by this function's own frame.
    const auto top = reinterpret_cast<uintptr_t>(stage_stack + sizeof stage_stack);
    EXPECT_TRUE(msp < top && msp > top - 128);
    EXPECT_EQ(layout.destination[3], reinterpret_cast<uintptr_t>(stage_entered));
    bool intact = true;
    for (size_t word = 4; word < kImageWords; ++word) {
        intact = intact && layout.destination[word] == pattern(word);
    }
    EXPECT_TRUE(intact);
    for (size_t word = 0; word < kGuardWords; ++word) {
        EXPECT_EQ(layout.start[word], kGuard);
        EXPECT_EQ(layout.start[layout.words - 1 - word], kGuard);
    }
    testing::note("The stage has started.");
    daxo_hal_power_reset();
}

/// The image starts `shift` words above its destination, which may be negative.
void start_stage_shifted_by(ptrdiff_t shift) {
    const size_t span = kImageWords + static_cast<size_t>(shift < 0 ? -shift : shift);
    layout.words = span + 2 * kGuardWords;
    layout.start = static_cast<uint32_t*>(malloc(layout.words * sizeof(uint32_t)));
    for (size_t word = 0; word < layout.words; ++word) layout.start[word] = kGuard;
    uint32_t* low = layout.start + kGuardWords;
    uint32_t* source = shift < 0 ? low : low + shift;
    layout.destination = shift < 0 ? low - shift : low;
    build_image(source, layout.destination);

    cpu_mask_interrupts();
    cpu_move_image(reinterpret_cast<uintptr_t>(layout.destination), source,
                   kImageWords * sizeof(uint32_t));
    cpu_jump(reinterpret_cast<uintptr_t>(layout.destination));
}

TEST(Stage, StartsFromAnImageAboveItsDestinationThatOverlapsIt) {
    EXPECT_DEATH(start_stage_shifted_by(kImageWords / 3), "The stage has started.");
}

TEST(Stage, StartsFromAnImageBelowItsDestinationThatOverlapsIt) {
    EXPECT_DEATH(start_stage_shifted_by(-static_cast<ptrdiff_t>(kImageWords) / 3),
                 "The stage has started.");
}

}  // namespace
