// What only the real instruction set and 32-bit types can show.
#include <cstdio>
#include <cstring>

#include "tests/unit/harness/kernel.h"

namespace {

extern "C" [[noreturn]] void crash_with_known_registers(const char* message);
// The message moves to r12 first, because the loop then overwrites r0 to r11 with their own
// numbers, such as 0xC0DE000A in r10. The final jump is a plain `b`, as `bl` would replace the
// marker in lr. `.ltorg` puts the constants behind that jump, where they are not executed as code.
asm(R"(
    .pushsection .text
    .thumb_func
crash_with_known_registers:
    mov r12, r0
    .irp n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11
    ldr r\n, =0xC0DE0000 + \n
    .endr
    ldr lr, =0xABC1
    b cpu_crash_entry
    .ltorg
    .popsection
)");

TEST(Core, CrashReportShowsTheRegistersOfTheFailingCode) {
    EXPECT_DEATH(crash_with_known_registers("Registers"),
                 "[Test] Registers\r\n\tr0 : c0de0000\r\n\tr1 : c0de0001\r\n\tr2 : c0de0002"
                 "\r\n\tr3 : c0de0003\r\n\tr4 : c0de0004\r\n\tr5 : c0de0005\r\n\tr6 : c0de0006"
                 "\r\n\tr7 : c0de0007\r\n\tr8 : c0de0008\r\n\tr9 : c0de0009\r\n\tr10 : c0de000a"
                 "\r\n\tr11 : c0de000b\r\n\tlr : abc1\r\n");
}

TEST(Core, CheckLeavesEvenArgumentRegistersAlone) {
    const auto fail = [] {
        // Sets both registers right before the check. If the macro loaded an argument of its own
        // into r0 or r1, the report would show that instead of 50 and 51.
        asm volatile("movs r0, #0x50\n movs r1, #0x51" ::: "r0", "r1");
        daxo_check(false);
    };
    EXPECT_DEATH(fail(), "daxo_check failed\r\n\tr0 : 50\r\n\tr1 : 51\r\n");
}

// The volatile accesses keep the compiler from dropping the array, and `noinline` keeps its 8192
// bytes out of the test's own frame, so that the stack is exceeded only on this call.
[[gnu::noinline]] void step_over_the_guard() {
    volatile char frame[8192];
    frame[0] = 1;
    frame[0] = frame[0];
}

TEST(Core, FrameLargerThanTheStackIsCaught) {
    daxo_delay_tick(1);
    EXPECT_DEATH(step_over_the_guard(), " - stack overflow.*[CRASH].*UsageFault");
}

/// Puts `value` in FPU registers, spins through several ticks, and tells whether they still hold
/// it.
extern "C" bool hold_fpu_registers(uint32_t value);
// The samples cover s0 to s15, which a callee may change, and s16 to s31, which it must preserve
// and therefore pushes first. The loop leaves r1 at zero, and differences found afterwards are
// collected in it by OR. `clz` of zero is 32, and 32 >> 5 is 1, or true; with any bit set `clz` is
// at most 31, and the shift gives 0.
asm(R"(
    .pushsection .text
    .thumb_func
hold_fpu_registers:
    vpush {s16-s31}
    .irp n, 0, 7, 15, 16, 23, 31
    vmov s\n, r0
    .endr
    ldr r1, =500000
1:  subs r1, #1
    bne 1b
    .irp n, 0, 7, 15, 16, 23, 31
    vmov r2, s\n
    eors r2, r0
    orrs r1, r2
    .endr
    vpop {s16-s31}
    clz r0, r1
    lsrs r0, #5
    bx lr
    .ltorg
    .popsection
)");

// The two patterns differ, so a register leaking from one thread to the other shows up as a
// mismatch. The third thread only waits, adding switches to and from code that does not touch the
// FPU.
TEST(Core, PreemptionKeepsBothHalvesOfTheFpu) {
    test::Thread first([] { EXPECT_TRUE(hold_fpu_registers(0x11111111)); });
    test::Thread without_fpu([] { daxo_delay_us(5000); });
    EXPECT_TRUE(hold_fpu_registers(0x22222222));
}

TEST(Core, FormatsWideArguments) {
    char text[80];
    // A 64-bit argument takes two words here, so a formatter that misjudged its size or alignment
    // would garble what follows. 2.675 has no exact binary form and is stored slightly lower, so
    // it rounds to 2.67.
    snprintf(text, sizeof(text), "%d %llu %ld %.2f %zu %1.17g", 1, UINT64_MAX, -2L, 2.675,
             size_t{3}, 0.1);
    EXPECT_EQ(std::string_view(text), "1 18446744073709551615 -2 2.67 3 0.10000000000000001");
}

// The port's own memset: every start and length about its word and 32-byte steps, with the bytes
// around left alone. The value's upper bits are no part of the byte.
TEST(Core, MemsetFillsExactlyTheBytesNamed) {
    alignas(8) uint8_t buffer[120];
    void* (*const volatile fill)(void*, int, size_t) = memset;  // no inlined copy of it
    for (size_t start = 0; start < 8; ++start) {
        for (size_t count = 0; count <= 100; ++count) {
            // Indices end at 119 and so never equal the fill byte 0xA5, which makes a missed or an
            // extra byte visible. The longest fill ends before byte 107, leaving 13 bytes behind
            // it to check.
            for (size_t i = 0; i < sizeof(buffer); ++i) buffer[i] = uint8_t(i);
            EXPECT_TRUE(fill(buffer + start, 0x1A5, count) == buffer + start);
            for (size_t i = 0; i < sizeof(buffer); ++i) {
                const bool inside = i >= start && i < start + count;
                if (buffer[i] != (inside ? 0xA5 : uint8_t(i))) {
                    char what[64];
                    snprintf(what, sizeof(what), "from %zu, %zu bytes: byte %zu is %u", start,
                             count, i, buffer[i]);
                    return testing::fail(__FILE__, __LINE__, what);
                }
            }
        }
    }
}

// Returns the bytes of stack that `body` used: with 1600 of 2048 left, the result is 448. The
// thread stays allocated until the return, so its stack can still be examined after the join.
uint32_t stack_used_by(DaxoThreadCallback body) {
    constexpr uint32_t kStackSize = 2048;
    daxo::Owned<DaxoThread, daxo_thread_free> thread{
        daxo_thread_alloc_ex("Measured", kStackSize, body, nullptr)};
    daxo_delay_tick(1);  // so that no tick adds its frame
    daxo_thread_start(thread);
    daxo_thread_join(thread);
    return kStackSize - daxo_thread_get_stack_space(thread);
}

TEST(Core, LogLinesTakeLittleStack) {
    const auto plain = [](void*) -> int32_t {
        return DAXO_LOG_I("T", "%s %llu", "a", UINT64_MAX), 0;
    };
    // 1e20 has 21 digits before the point, which makes the conversion handle a long number.
    const auto floating = [](void*) -> int32_t { return DAXO_LOG_I("T", "%.2f", 1e20), 0; };
    // The limit stands on the left: 448 bytes is the most that the plain line may use, and 640 the
    // most for the floating one.
    EXPECT_GE(448u, stack_used_by(plain));
    EXPECT_GE(640u, stack_used_by(floating));
}

}  // namespace
