/*
 * Measures the card driver's transfers of 64 KiB from an aligned buffer, first a write and then a
 * read of the same blocks. Each must need at most one data command; the speed is reported without
 * a budget.
 */
#include "bench/kernel/figures.h"
#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal_sdmmc.h"

TEST(Card, AlignedRuns) {
    constexpr uint32_t kAddress = 2'000'000;
    constexpr uint32_t kBlocks = 128;
    alignas(4) static uint8_t buffer[kBlocks * 512];
    sim::Device& device = test::device();
    ASSERT_EQ(daxo_hal_sdmmc_init_card(), DaxoHalSdErrorNone);

    static unsigned data_commands;
    // Block reads and writes are SD commands 17, 18, 24 and 25, so status (13) and stop (12) stay
    // out.
    device.board.card.commanded.listen(
        [](unsigned index, uint32_t) { data_commands += index > 16; });

    const auto measure = [&](const std::string& name, auto transfer) {
        data_commands = 0;
        const sim::Time start = device.machine.clock.now();
        ASSERT_EQ(transfer(buffer, kAddress, kBlocks, 1000), DaxoHalSdErrorNone);
        const std::chrono::duration<double, std::micro> took = device.machine.clock.now() - start;
        bench::report(name + ", data commands", data_commands, "", bench::at_most(1));
        // Bytes per microsecond equal MB/s.
        bench::report(name + ", in device time", sizeof(buffer) / took.count(), "MB/s");
    };
    measure("card: aligned write of 64 KiB", daxo_hal_sdmmc_write_blocks);
    measure("card: aligned read of 64 KiB", daxo_hal_sdmmc_read_blocks);
}
