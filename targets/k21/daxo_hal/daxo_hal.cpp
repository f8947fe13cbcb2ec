#include "targets/k21/daxo_hal/daxo_hal.h"

void daxo_hal_init_early() {
    daxo_hal_cortex_init_early();
    daxo_hal_mpu_init_early();
    daxo_hal_clock_init_early();
    daxo_hal_bus_init_early();
    daxo_hal_dma_init_early();
    daxo_hal_resources_init_early();
    daxo_hal_os_init();
    daxo_hal_spi_config_init_early();
    daxo_hal_i2c_init_early();
    daxo_hal_rtc_init_early();
    daxo_hal_nvm_init_early();
    daxo_hal_version_init();
}

void daxo_hal_init() {
    daxo_hal_clock_init();
    daxo_hal_serial_control_init();
    daxo_hal_nvm_init();
    daxo_hal_sdmmc_init(false);
    daxo_hal_random_init();
    daxo_hal_rtc_init();
    daxo_hal_interrupt_init();
    daxo_hal_flash_init();
    daxo_hal_spi_config_init();
    daxo_hal_i2c_init();
    daxo_hal_usb_init();
    daxo_hal_sai_init();
}

void daxo_hal_deinit_early() {
    daxo_hal_rtc_deinit_early();
    daxo_hal_i2c_deinit_early();
    daxo_hal_resources_deinit_early();
    daxo_hal_dma_deinit_early();
    daxo_hal_bus_deinit_early();
    daxo_hal_clock_deinit_early();
}
