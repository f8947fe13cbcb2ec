/*
 * Checks how DMA channels are handed out and how a channel runs a circular transfer to a
 * peripheral. The fixture allocates a channel and plays the peripheral through a simulated request
 * line, so a case decides when bytes are taken. The ring cases link the channel to a list item
 * that reloads its registers after a turn, once with the source address alone and once with a
 * complete node.
 */
#include <gmock/gmock.h>

#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal.h"
#include "tests/unit/harness/kernel.h"

namespace {

TEST(HalDma, HandsOutTheHighestFreeChannelOfTwelve) {
    std::vector<uint32_t> channels;
    // Allocates until none is left. The first number may be below 11 when channels are already in
    // use, but from there down to 0 there must be no gap.
    for (uint32_t channel; daxo_hal_dma_allocate_gpdma_channel(&channel);)
        channels.push_back(channel);
    EXPECT_LE(channels.front(), 11u);
    EXPECT_EQ(channels.size(), channels.front() + 1);
    EXPECT_EQ(channels.back(), 0u);
    EXPECT_EQ(daxo_hal_dma_get_gpdma_interrupt_id(0), 1u);

    // Two channels are freed so that the next request has a choice: 5 must win over 2, which stays
    // free for the death check below.
    daxo_hal_dma_free_gpdma_channel(2);
    daxo_hal_dma_free_gpdma_channel(5);
    uint32_t channel = 0;
    ASSERT_TRUE(daxo_hal_dma_allocate_gpdma_channel(&channel));
    EXPECT_EQ(channel, 5u);
    EXPECT_DEATH(daxo_hal_dma_get_gpdma_interrupt_id(2), "GPDMA channel is not allocated");
    EXPECT_DEATH(daxo_hal_dma_get_gpdma_interrupt_id(16), "Invalid GPDMA channel");
}

/// A channel that feeds a peripheral played by the case itself.
struct DmaRing : testing::Test {
    static constexpr DmaRequest kRequest{1};
    static constexpr uint32_t kDataRegister = 0x40001000;

    void SetUp() override {
        ASSERT_TRUE(daxo_hal_dma_allocate_gpdma_channel(&number));
        channel = gpdma_channel(number);
    }

    std::string take(size_t size) {
        std::vector<uint8_t> bytes(size);
        // The line returns how many bytes it got, and the result shrinks to that, so a suspended
        // channel gives an empty string.
        bytes.resize(line.take(bytes));
        // Gives the interrupts raised by these bytes time to run before a case looks at the
        // events.
        daxo_delay_tick(1);
        return {bytes.begin(), bytes.end()};
    }

    static constexpr char kRing[] = "abcdefgh";
    // The size of 8 leaves out the terminating zero of the string, so the ring goes from 'h'
    // straight back to 'a'.
    const DmaConfig config{.request = kRequest,
                           .direction = DmaDirection::ToPeripheral,
                           .source = {.address = bus_address(kRing), .increment = true},
                           .destination = {kDataRegister},
                           .size = 8};
    sim::DmaLine& line = test::device().chip.gpdma.line(kRequest, kDataRegister);
    uint32_t number = 0;
    DmaChannel channel{};
    std::string events;
};

TEST_F(DmaRing, LoopsOverOneWordAndReportsEachHalf) {
    // The channel reads this word again at the end of a turn, so it has to stay in place while the
    // channel runs. It is the whole list item, since DMA_CLLR_USA asks for the source address
    // only.
    static const uint32_t item = config.source.address;
    const auto on_interrupt = [](void* context) {
        auto& self = *static_cast<DmaRing*>(context);
        if (dma_take_flag(self.channel, DMA_FLAG_HT)) self.events += 'H';
        if (dma_take_flag(self.channel, DMA_FLAG_TC)) self.events += 'C';
    };
    daxo_hal_interrupt_set_isr(DaxoHalInterruptId{daxo_hal_dma_get_gpdma_interrupt_id(number)},
                               on_interrupt, this);
    channel->CCR.set(DMA_FLAG_HT | DMA_FLAG_TC);
    dma_configure(channel, config);
    dma_link(channel, &item, DMA_CLLR_USA);
    dma_start(channel);

    // A request offers half a ring, four bytes. The third half is the first one again, which shows
    // the reload and adds the second 'H'.
    for (const char* half : {"abcd", "efgh", "abcd"}) EXPECT_EQ(take(line.available()), half);
    EXPECT_EQ(events, "HCH");

    channel->CCR.set(DMA_CCR_SUSP);
    EXPECT_TRUE(channel->CSR.any(DMA_FLAG_SUSP));
    EXPECT_EQ(take(4), "");
    channel->CCR.set(DMA_CCR_RESET);
    EXPECT_FALSE(channel->CCR.any(DMA_CCR_EN));
}

TEST_F(DmaRing, StartsFromANodeThatPointsToItselfAndSkipsWholeTurns) {
    constexpr uint32_t kAll =
        DMA_CLLR_UT1 | DMA_CLLR_UT2 | DMA_CLLR_UB1 | DMA_CLLR_USA | DMA_CLLR_UDA | DMA_CLLR_ULL;
    // The words stand in the order of the update bits in kAll, and the last one holds the node's
    // own address, which closes the ring. The channel gets its transfer settings from here, as
    // dma_configure is not called.
    static std::array<uint32_t, 6> node;
    node = {config.ctr1(),         config.ctr2(), config.size,
            config.source.address, kDataRegister, kAll | (bus_address(&node) & DMA_CLLR_LA)};
    dma_link(channel, &node, kAll);
    dma_start(channel);

    EXPECT_EQ(take(11), "abcdefghabc");
    EXPECT_FALSE(line.interrupts());
    // After 11 bytes the position is 3. The skip is a multiple of 8 plus 2, so it ends at 5, and
    // the next byte is 'f'.
    EXPECT_EQ(line.skip(8'000'000'000'002), 8'000'000'000'002u);
    EXPECT_EQ(take(4), "fgha");
    EXPECT_DEATH(channel->CBR1.write(1), "written while it runs");
}

}  // namespace
