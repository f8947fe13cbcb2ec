#include "targets/k21/daxo_hal/daxo_hal_spi.h"

#include <span>

void daxo_hal_spi_bus_init(DaxoHalSpiBus* bus) {
    daxo_check(bus);
    bus->callback(bus, DaxoHalSpiBusEventInit);
}

void daxo_hal_spi_bus_handle_init(DaxoHalSpiBusHandle* handle) {
    daxo_check(handle);
    handle->callback(handle, DaxoHalSpiBusHandleEventInit);
}

void daxo_hal_spi_acquire(DaxoHalSpiBusHandle* handle) {
    daxo_check(handle);
    DaxoHalSpiBus* bus = handle->bus;
    bus->callback(bus, DaxoHalSpiBusEventLock);
    bus->callback(bus, DaxoHalSpiBusEventActivate);
    daxo_check(!bus->current_handle);
    bus->current_handle = handle;
    handle->callback(handle, DaxoHalSpiBusHandleEventActivate);
}

void daxo_hal_spi_release(DaxoHalSpiBusHandle* handle) {
    daxo_check(handle && handle->bus->current_handle == handle);
    DaxoHalSpiBus* bus = handle->bus;
    handle->callback(handle, DaxoHalSpiBusHandleEventDeactivate);
    bus->current_handle = nullptr;
    bus->callback(bus, DaxoHalSpiBusEventDeactivate);
    bus->callback(bus, DaxoHalSpiBusEventUnlock);
}

bool daxo_hal_spi_bus_tx(DaxoHalSpiBusHandle* handle, const uint8_t* buffer, size_t size,
                         uint32_t timeout) {
    daxo_check(handle && handle->bus->current_handle == handle);
    daxo_check(buffer && size > 0);
    const SpiPort spi = handle->bus->spi;
    for (const uint8_t byte : std::span(buffer, size)) {
        spi->SR.wait_until_set(SPI_SR_TXP);
        spi->TXDR.write_byte(byte);
    }
    daxo_hal_spi_bus_end_txrx(handle, timeout);
    spi->IFCR.write(SPI_IFCR_OVRC);
    return true;
}

void daxo_hal_spi_bus_end_txrx(DaxoHalSpiBusHandle* handle, uint32_t) {
    handle->bus->spi->SR.wait_until_set(SPI_SR_TXC);
}

void daxo_hal_spi_bus_set_config(SpiPort spi, const DaxoHalSpiBusCfg* bus_cfg) {
    if (spi->CR1.any(SPI_CR1_SPE)) return;
    const DaxoHalSpiBusCfg& cfg = *bus_cfg;

    spi->CFG1.modify(SPI_CFG1_MBR.mask() | SPI_CFG1_CRCEN | SPI_CFG1_DSIZE.mask(),
                     cfg.baud_prescaller | cfg.crc_mode | cfg.data_width);

    // A master that saw itself selected would take it for another master, and give up the bus.
    const bool master = cfg.mode == SPI_CFG2_MASTER;
    if (cfg.nss_mode == SPI_CFG2_SSM && master != spi->CFG2.any(SPI_CFG2_SSIOP)) {
        spi->CR1.set(SPI_CR1_SSI);
    }

    spi->CFG2.modify(SPI_CFG2_SSM | SPI_CFG2_SSOE | SPI_CFG2_CPOL | SPI_CFG2_CPHA |
                         SPI_CFG2_LSBFRST | SPI_CFG2_MASTER | SPI_CFG2_COMM.mask(),
                     cfg.nss_mode | cfg.clk_polarity | cfg.clk_phase | cfg.bit_order | cfg.mode |
                         (cfg.transfer_dir & SPI_CFG2_COMM.mask()));
    spi->CR1.assign(SPI_CR1_HDDIR, cfg.transfer_dir & SPI_CR1_HDDIR);
    if (cfg.crc_mode) spi->CRCPOLY.write(cfg.crc_poly);
}
