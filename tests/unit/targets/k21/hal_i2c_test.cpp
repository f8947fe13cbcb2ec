/*
 * Runs the I2C calls against a simulated target that logs starts, bytes and stops as text, so a
 * case can compare the whole bus traffic with one string. The fixture attaches itself to the bus
 * under a short and a long address. Callers hold a DaxoHalI2cLock during their transfers; the last
 * case shows that a transfer without it stops the system. Failed transfers are followed by a good
 * one, to prove that the bus has recovered.
 */
#include <gmock/gmock.h>

#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal_i2c.h"
#include "tests/unit/harness/kernel.h"

namespace {

constexpr DaxoHalI2cBusHandle* kHandle = &daxo_hal_i2c_handle_1;
// Includes the read/write bit, so the target is attached at 0xA0 >> 1 = 0x50.
constexpr uint8_t kAddress = 0xA0;
// Too large for seven bits, so the calls that use it pass true to ask for long addressing.
constexpr uint16_t kLongAddress = 0x2A5;
constexpr uint32_t kTimeoutMs = 50;

/// Writes down what it sees on the bus, and counts up when read.
class HalI2c : public testing::Test, protected sim::I2cTarget {
protected:
    HalI2c() {
        bus.attach(kAddress >> 1, *this);
        bus.attach(kLongAddress, *this);
    }

    bool start(bool reading) override {
        seen += reading ? "R " : "W ";
        return true;
    }
    bool write(uint8_t byte) override {
        seen += std::to_string(byte) + " ";
        // Returning false refuses the byte. The initial -1 equals no uint8_t, so by default all
        // bytes are accepted.
        return byte != refused_byte;
    }
    // Wraps from 255 to 0, which the long read below relies on.
    uint8_t read() override { return next_byte++; }
    void stop() override { seen += "stop "; }

    sim::I2c& bus = test::device().chip.i2c1;
    std::string seen;
    int refused_byte = -1;
    uint8_t next_byte = 0;
};

TEST_F(HalI2c, RegisterCallsPutTheirBytesOnTheBus) {
    const DaxoHalI2cLock lock(kHandle);
    uint8_t bytes[3];
    EXPECT_TRUE(daxo_hal_i2c_write_reg_16(kHandle, kAddress, 6, 0x1234, kTimeoutMs));
    EXPECT_TRUE(daxo_hal_i2c_read_mem(kHandle, kAddress, 7, bytes, 3, kTimeoutMs));
    // 0x1234 goes out high byte first, as 18 and 52. Reading memory is two transactions: the
    // register number with its own stop, then the read.
    EXPECT_EQ(seen, "W 6 18 52 stop W 7 stop R stop ");
    EXPECT_THAT(bytes, testing::ElementsAre(0, 1, 2));
}

TEST_F(HalI2c, PausesRestartsAndLongReadsStayOneTransaction) {
    const DaxoHalI2cLock lock(kHandle);
    const uint8_t out[] = {1, 2};
    // More than the 255 bytes that the peripheral can count at once, so the transfer has to be
    // reloaded on the way without a second start.
    uint8_t in[600];
    EXPECT_TRUE(daxo_hal_i2c_tx_ext(kHandle, kLongAddress, true, out, 2, DaxoHalI2cBeginStart,
                                    DaxoHalI2cEndPause, kTimeoutMs));
    EXPECT_TRUE(daxo_hal_i2c_tx_ext(kHandle, kLongAddress, true, out, 1, DaxoHalI2cBeginResume,
                                    DaxoHalI2cEndAwaitRestart, kTimeoutMs));
    EXPECT_TRUE(daxo_hal_i2c_rx_ext(kHandle, kLongAddress, true, in, sizeof(in),
                                    DaxoHalI2cBeginRestart, DaxoHalI2cEndStop, kTimeoutMs));
    // The resumed write adds its byte without a new "W", and the restart changes direction without
    // a stop, so the only stop is at the very end.
    EXPECT_EQ(seen, "W 1 2 1 R stop ");
    for (size_t i = 0; i < sizeof(in); ++i) ASSERT_EQ(in[i], i % 256);
}

TEST_F(HalI2c, MissingAcknowledgeFailsAtOnceAndLeavesTheBusUsable) {
    const DaxoHalI2cLock lock(kHandle);
    const uint32_t start = daxo_get_tick();
    uint8_t byte;
    refused_byte = 9;
    // No target answers at 0x10, so this call leaves nothing in the log.
    EXPECT_FALSE(daxo_hal_i2c_write_reg_8(kHandle, 0x10, 1, 2, kTimeoutMs));
    EXPECT_FALSE(daxo_hal_i2c_write_reg_8(kHandle, kAddress, 1, 9, kTimeoutMs));
    // Here the register number itself is refused, so the read never begins and no "R" is logged.
    EXPECT_FALSE(daxo_hal_i2c_read_reg_8(kHandle, kAddress, 9, &byte, kTimeoutMs));
    EXPECT_TRUE(daxo_hal_i2c_write_reg_8(kHandle, kAddress, 1, 2, kTimeoutMs));
    EXPECT_EQ(seen, "W 1 9 stop W 9 stop W 1 2 stop ");
    // Three failures that waited for their timeouts would take 150 ms.
    EXPECT_LT(daxo_get_tick() - start, 3u);
}

TEST_F(HalI2c, HeldClockTimesOutAndLeavesTheBusUsable) {
    const DaxoHalI2cLock lock(kHandle);
    const uint32_t start = daxo_get_tick();
    bus.clock_held.set(true);
    EXPECT_FALSE(daxo_hal_i2c_write_reg_8(kHandle, kAddress, 1, 2, kTimeoutMs));
    // A held clock gives no error to react to, so the call has to use up its full 50 ms, but no
    // more.
    EXPECT_NEAR(daxo_get_tick() - start, kTimeoutMs, 1);

    bus.clock_held.set(false);
    EXPECT_TRUE(daxo_hal_i2c_write_reg_8(kHandle, kAddress, 3, 4, kTimeoutMs));
    EXPECT_EQ(seen, "W 3 4 stop ");
}

TEST_F(HalI2c, ThreadsTakeTurnsAndSurviveBeingPreempted) {
    bool done = false;
    // Has the higher priority and spins for 300 us after each tick, so it cuts into the transfers
    // of both readers at changing places.
    test::Thread hog(
        [&] {
            while (!done) {
                daxo_delay_tick(1);
                daxo_delay_us(300);
            }
        },
        DaxoThreadPriorityHigh);

    const auto read_often = [] {
        for (size_t round = 0; round < 100; ++round) {
            const DaxoHalI2cLock lock(kHandle);
            uint8_t bytes[4];
            ASSERT_TRUE(
                daxo_hal_i2c_read_mem(kHandle, kAddress, 0, bytes, 1 + round % 4, kTimeoutMs));
        }
    };
    test::Thread other(read_often);
    read_often();
    other.join();
    // Set only after both readers are through, so the preemption lasts for the whole test.
    done = true;
}

TEST_F(HalI2c, TransferWithoutTheBusStopsTheSystem) {
    EXPECT_DEATH(daxo_hal_i2c_write_reg_8(kHandle, kAddress, 1, 2, kTimeoutMs),
                 "daxo_check failed");
}

}  // namespace
