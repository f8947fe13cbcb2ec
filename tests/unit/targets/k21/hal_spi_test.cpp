/*
 * Checks through the simulated registers and the chip-select pin what holding the back display's
 * SPI bus gives its user. DaxoHalSpiLock selects the device and applies its preset for as long as
 * it lives, and a transmission is allowed only within that time. Misuse ends in a failed check.
 */
#include <gmock/gmock.h>

#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal_spi.h"
#include "tests/unit/harness/kernel.h"

namespace {

constexpr DaxoHalSpiBusHandle* kHandle = &daxo_hal_spi_bus_handle_back_display;

TEST(HalSpi, HolderGetsItsPresetAndAnEnabledBusKeepsIt) {
    const sim::Pin& chip_select = test::device().chip.gpio.pin(GPIOA, 6);
    EXPECT_TRUE(chip_select.level());
    {
        const DaxoHalSpiLock lock(kHandle);
        EXPECT_FALSE(chip_select.level());
        const uint32_t cfg1 = SPI1->CFG1.read();
        const uint32_t cfg2 = SPI1->CFG2.read();
        EXPECT_EQ(SPI_CFG1_MBR.of(cfg1), 0u);
        // The field holds the word length less one, so 7 means 8 bits.
        EXPECT_EQ(SPI_CFG1_DSIZE.of(cfg1), 7u);
        EXPECT_EQ(SPI_CFG2_COMM.of(cfg2), SPI_COMM_TX);
        const uint32_t mode_3_master = SPI_CFG2_MASTER | SPI_CFG2_CPOL | SPI_CFG2_CPHA;
        // The mask includes LSBFRST but the expected value does not, so this also proves that the
        // most significant bit goes first.
        EXPECT_EQ(cfg2 & (mode_3_master | SPI_CFG2_SSM | SPI_CFG2_LSBFRST),
                  mode_3_master | SPI_CFG2_SSM);
        // With SSM the level of NSS comes from this bit. Low, it would signal another master and
        // cause a mode fault.
        EXPECT_TRUE(SPI1->CR1.any(SPI_CR1_SSI));

        const DaxoHalSpiBusCfg other = {.transfer_dir = SPI_CFG2_COMM(SPI_COMM_DUPLEX),
                                        .data_width = SPI_CFG1_DSIZE(16 - 1),
                                        .baud_prescaller = SPI_CFG1_MBR(5),
                                        .bit_order = SPI_CFG2_LSBFRST};
        // The bus is already enabled, so this differing configuration must leave both registers as
        // they were.
        daxo_hal_spi_bus_set_config(SPI1, &other);
        EXPECT_EQ(SPI1->CFG1.read(), cfg1);
        EXPECT_EQ(SPI1->CFG2.read(), cfg2);

        const uint8_t bytes[] = {0xAF};
        EXPECT_TRUE(daxo_hal_spi_bus_tx(kHandle, bytes, sizeof(bytes), 100));
    }
    EXPECT_TRUE(chip_select.level());
}

TEST(HalSpi, MisuseStopsTheSystem) {
    const uint8_t byte = 0;
    EXPECT_DEATH(daxo_hal_spi_bus_tx(kHandle, &byte, 1, 100), "daxo_check failed");
    const DaxoHalSpiLock lock(kHandle);
    EXPECT_DEATH(daxo_hal_spi_bus_tx(kHandle, &byte, 0, 100), "daxo_check failed");
}

}  // namespace
