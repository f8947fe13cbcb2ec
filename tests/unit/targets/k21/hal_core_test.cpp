/*
 * Runs the basic services of the hardware layer on a simulated device: clocks, bus gates, the jump
 * to the boot loader, the stack guard, sleep locks, the co-processor reset and random numbers. The
 * cases call the layer and then compare the simulated registers, pins or clock with what the call
 * promised. Misuse is tried inside EXPECT_DEATH, whose statement runs in a child process, so state
 * changed there does not reach the lines that follow.
 */
#include <gmock/gmock.h>

#include "sim/device.h"
#include "targets/k21/chip/cortex.h"
#include "targets/k21/daxo_hal/daxo_hal.h"
#include "tests/unit/harness/kernel.h"

namespace {

using testing::ElementsAre;

TEST(HalClock, TickAndCycleCounterFollowTheDevicesClock) {
    const sim::Clock& clock = test::device().machine.clock;
    // Waiting for one tick first puts the start on a tick boundary; otherwise the measured wait
    // could be short by part of a tick.
    daxo_delay_tick(1);
    const sim::Time start = clock.now();
    const uint32_t cycles = daxo_hal_cpu_get_cycle_count();
    daxo_delay_tick(100);

    EXPECT_NEAR((clock.now() - start) / 1us, 100'000, 20);
    // 100 ms at 160 MHz are 16,000,000 cycles, and 3200 cycles are the same 20 us of tolerance as
    // above.
    EXPECT_NEAR(daxo_hal_cpu_get_cycle_count() - cycles, 16'000'000, 3200);
}

TEST(HalClock, KernelClockIsCheckedBeforeItIsReported) {
    RCC->CCIPR2.write_field(RCC_CCIPR2_SAI1SEL, 0);  // As before the audio output started.
    EXPECT_DEATH(daxo_hal_clock_get_freq(DaxoHalClockHwSAI1), "daxo_check failed");
    EXPECT_DEATH(daxo_hal_clock_get_freq(DaxoHalClockHW{2}), "Unknown hardware");

    RCC->CCIPR2.write_field(RCC_CCIPR2_SAI1SEL, RCC_SAI1SEL_PLL1P);
    EXPECT_EQ(daxo_hal_clock_get_freq(DaxoHalClockHwSAI1), 160'000'000u);
    EXPECT_EQ(test::device().chip.rcc.pll1_p_frequency(), 160'000'000u);
}

TEST(HalBus, ResetsAndGatesAPeripheral) {
    daxo_hal_bus_enable(DaxoHalBusUSART3);
    // A value other than zero is needed here, or the reset below would leave no trace.
    USART3->BRR.write(1234);
    daxo_hal_bus_reset(DaxoHalBusUSART3);
    EXPECT_EQ(USART3->BRR.read(), 0u);

    daxo_hal_bus_disable(DaxoHalBusUSART3);
    EXPECT_DEATH(USART3->BRR.read(), "USART3.*held in reset");
}

TEST(HalBus, OnlyApbPeripheralsMustBeSwitchedInTurn) {
    // CRC is enabled twice without complaint, while TIM2 is enabled just once here so that the
    // second attempt below is the one that dies.
    for (DaxoHalBus bus : {DaxoHalBusCRC, DaxoHalBusCRC, DaxoHalBusPKA, DaxoHalBusTIM2}) {
        daxo_hal_bus_enable(bus);
    }
    EXPECT_DEATH(daxo_hal_bus_enable(DaxoHalBusTIM2), "daxo_check failed");
    EXPECT_DEATH(daxo_hal_bus_disable(DaxoHalBusTIM3), "daxo_check failed");
    EXPECT_DEATH(daxo_hal_bus_enable(DaxoHalBusMAX), "daxo_check failed");
}

TEST(HalCortex, LeavesForTheBootLoaderWithTheEarlyStartUndone) {
    const auto leave = [] {
        cpu_mask_interrupts();
        daxo_hal_deinit_early();
        daxo_hal_cortex_jump(DaxoHalCortexJumpDFU);
    };
    EXPECT_DEATH(leave(), "left for the image at 0x0bf90000");
}

TEST(HalMpu, GuardsTheFirstAlignedBytesOfAStack) {
    const auto guard_for = [](uintptr_t stack) {
        daxo::CriticalSection critical;
        daxo_hal_mpu_set_stack_protection(reinterpret_cast<uint32_t*>(stack));
        const auto region = test::device().machine.core.mpu.region(DaxoHalMpuRegionStack);
        EXPECT_TRUE(region.base & MPU_RBAR_READ_ONLY);
        // The low five bits of both registers are not address bits, so clearing them in the base
        // and setting them in the limit gives the first and last guarded byte.
        return std::array{region.base & ~31u, region.limit | 31u};
    };
    EXPECT_THAT(guard_for(0x20100000), ElementsAre(0x20100000, 0x2010001F));
    // A stack that starts off a 32-byte boundary is guarded from the next one: 0x20100004 rounds
    // up to 0x20100020, and the four-byte offset costs 28 unguarded bytes.
    EXPECT_THAT(guard_for(0x20100004), ElementsAre(0x20100020, 0x2010003F));
    EXPECT_DEATH(daxo_hal_mpu_protect_read_only(DaxoHalMpuRegionNull, 0, 48), "daxo_assert failed");
}

TEST(HalPower, SleepIsForbiddenWhileAnyoneHoldsInsomnia) {
    daxo_hal_power_insomnia_enter();
    daxo_hal_power_insomnia_enter();
    // One exit for two enters must not allow sleep yet, because the holders are counted.
    daxo_hal_power_insomnia_exit();
    EXPECT_FALSE(daxo_hal_power_sleep_available());
    daxo_hal_power_insomnia_exit();
    EXPECT_TRUE(daxo_hal_power_sleep_available());
    EXPECT_DEATH(daxo_hal_power_insomnia_exit(), "daxo_check failed");
}

TEST(HalPower, ResetsTheCoProcessorInEitherBootMode) {
    sim::Pin& reset = test::device().chip.gpio.pin(GPIOA, 4);
    sim::Pin& boot_mode = test::device().chip.gpio.pin(GPIOC, 7);
    static std::vector<std::pair<std::string, int>> edges;
    static sim::Time start;
    static constexpr auto now = [] { return test::device().machine.clock.now(); };
    std::vector<sim::Listening> watching;
    for (auto [pin, name] : {std::pair{&reset, "reset"}, {&boot_mode, "mode"}}) {
        // With a pull-up the lines rest high, so a line that the code lets go of shows up as a
        // rising edge.
        pin->pull(true);
        watching.push_back(pin->changed.listen_scoped([name](bool high) {
            edges.emplace_back(std::string(name) + (high ? " high" : " low"),
                               (now() - start) / 1ms);
        }));
    }
    const auto edges_of = [](bool to_dfu) {
        daxo_delay_tick(1);
        // The division to milliseconds cuts off the fraction, so starting half a millisecond early
        // rounds to the nearest: 20.7 ms becomes 21.2 and is recorded as 21.
        start = now() - 500us;  // Rounds to whole milliseconds.
        daxo_hal_power_reset_917(to_dfu);
        // Hands over the recorded edges and empties the list, so the next boot mode starts without
        // old entries.
        return std::exchange(edges, {});
    };

    using testing::Pair;
    EXPECT_THAT(edges_of(false), ElementsAre(Pair("reset low", 0), Pair("reset high", 21)));
    EXPECT_THAT(edges_of(true), ElementsAre(Pair("mode low", 0), Pair("reset low", 0),
                                            Pair("reset high", 21), Pair("mode high", 172)));
    EXPECT_TRUE(reset.is_analog() && boot_mode.is_analog());
}

TEST(HalRandom, FillsJustTheBufferAndPassesOverABadSeed) {
    test::device().chip.rng.spoil_seed();
    uint8_t bytes[48] = {};
    // 45 is no multiple of four, so the last random word may be used only in part; the three bytes
    // behind the buffer must stay zero.
    daxo_hal_random_fill_buf(bytes, 45);

    // Random data has a zero in about one byte of 256, so eight among 45 would point to words that
    // were not filled.
    EXPECT_LT(std::count(bytes, bytes + 45, 0), 8);
    EXPECT_THAT(std::span(bytes).last(3), testing::Each(0));
    EXPECT_DEATH(daxo_hal_random_fill_buf(bytes, 0), "daxo_check failed");
}

}  // namespace
