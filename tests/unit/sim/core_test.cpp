#include <mbedtls/sha256.h>

#include <atomic>

#include "ports/cpu.h"
#include "sim/device.h"
#include "tests/unit/harness/kernel.h"

namespace {

constexpr size_t kChunk = 4096;
constexpr int kChunks = 16;

/// Firmware code that computes and touches neither a register nor the kernel. The case's own
/// code is the host's and costs nothing.
void hash_chunks(std::atomic<int>& done) {
    static uint8_t chunk[kChunk];
    for (size_t i = 0; i < sizeof(chunk); ++i) chunk[i] = uint8_t(i * 13 + 1);
    uint8_t digest[32];
    mbedtls_sha256_context context;
    mbedtls_sha256_init(&context);
    mbedtls_sha256_starts(&context, 0);
    for (; done < kChunks; ++done) mbedtls_sha256_update(&context, chunk, sizeof(chunk));
    mbedtls_sha256_finish(&context, digest);
    mbedtls_sha256_free(&context);
}

TEST(Core, ChargesComputationAsTheChipSpendsIt) {
    if (!sim::Core::charges_work()) GTEST_SKIP() << "this build charges no computation";
    const sim::Clock& clock = test::device().machine.clock;
    std::atomic<int> done = 0;
    const uint32_t tick = daxo_get_tick();
    const sim::Time start = clock.now();
    hash_chunks(done);

    // The Cortex-M33 hashes at 38.7 instructions a byte, 1.46 cycles each, at 160 MHz.
    const double expected_us = 38.7 * 1.46 * kChunk * kChunks / 160;
    EXPECT_NEAR((clock.now() - start) / 1us, expected_us, expected_us / 4);
    EXPECT_NEAR(daxo_get_tick() - tick, expected_us / 1000, expected_us / 4000);
}

TEST(Core, AMarkHoldsTheCyclesChargedWhereTheCodePassedIt) {
    if (!sim::Core::charges_work()) GTEST_SKIP() << "this build charges no computation";
    const sim::Core& core = test::device().machine.core;
    std::atomic<int> done = 0;
    cpu_mark_work("test: hashing");
    hash_chunks(done);
    cpu_mark_work("test: hashing");

    const sim::Core::WorkMark& passed = core.work_marks().at("test: hashing");
    ASSERT_EQ(passed.count, 2u);
    const std::deque<uint64_t>& at = passed.recent;
    const double hashing = 38.7 * 1.46 * kChunk * kChunks;
    EXPECT_NEAR(at[1] - at[0], hashing, hashing / 4);
    // With the last blocks, which the core charges once 640 cycles have run.
    EXPECT_GT(at[1], core.work_cycles());
    EXPECT_LT(at[1], core.work_cycles() + 640);
}

TEST(Core, AThreadThatOnlyComputesIsPreempted) {
    if (!sim::Core::charges_work()) GTEST_SKIP() << "this build charges no computation";
    std::atomic<int> done = 0;
    int done_when_woken = -1;
    test::Thread waker(
        [&] {
            daxo_delay_ms(5);
            done_when_woken = done;
        },
        DaxoThreadPriorityHigh);
    hash_chunks(done);
    waker.join();
    EXPECT_GT(done_when_woken, 0);
    EXPECT_LT(done_when_woken, kChunks);
}

}  // namespace
