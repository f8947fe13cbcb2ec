/// The board's signals, by name.
#pragma once

#include "targets/k21/daxo_hal/daxo_hal_gpio.h"

inline constexpr GpioPin gpio_audio_en{GPIOH, bit(3)};
inline constexpr GpioPin gpio_i2s_sd{GPIOA, bit(10)};
inline constexpr GpioPin gpio_i2s_sck{GPIOA, bit(8)};
inline constexpr GpioPin gpio_i2s_fs{GPIOA, bit(9)};

inline constexpr GpioPin gpio_front_display_dclk_ospi_clk{GPIOB, bit(10)};
inline constexpr GpioPin gpio_front_display_le_ospi_d1{GPIOB, bit(0)};
inline constexpr GpioPin gpio_front_display_sdi_ospi_d0{GPIOB, bit(1)};
inline constexpr GpioPin gpio_front_display_gclk{GPIOB, bit(2)};
inline constexpr GpioPin gpio_front_display_scan_latch{GPIOA, bit(1)};
inline constexpr GpioPin gpio_front_display_scan_clk{GPIOB, bit(13)};
inline constexpr GpioPin gpio_front_display_scan_sdi{GPIOC, bit(1)};
inline constexpr GpioPin gpio_front_display_power_en{GPIOB, bit(12)};

inline constexpr GpioPin gpio_i2c_sda{GPIOB, bit(9)};
inline constexpr GpioPin gpio_i2c_scl{GPIOB, bit(8)};

inline constexpr GpioPin gpio_back_display_vcc_en{GPIOC, bit(0)};
inline constexpr GpioPin gpio_back_display_fr{GPIOC, bit(5)};  ///< The tearing signal.
inline constexpr GpioPin gpio_back_display_dc{GPIOC, bit(4)};
inline constexpr GpioPin gpio_back_display_cs{GPIOA, bit(6)};
inline constexpr GpioPin gpio_back_display_spi_sclk{GPIOA, bit(5)};
inline constexpr GpioPin gpio_back_display_spi_sdin{GPIOA, bit(7)};

inline constexpr GpioPin gpio_ucpd_cc1{GPIOA, bit(15)};
inline constexpr GpioPin gpio_ucpd_cc2{GPIOB, bit(15)};
inline constexpr GpioPin gpio_usb_dp{GPIOA, bit(12)};
inline constexpr GpioPin gpio_usb_dm{GPIOA, bit(11)};
inline constexpr GpioPin gpio_bq25798_irq{GPIOC, bit(6)};

inline constexpr GpioPin gpio_sd_card_cmd{GPIOD, bit(2)};
inline constexpr GpioPin gpio_sd_card_ck{GPIOC, bit(12)};
inline constexpr GpioPin gpio_sd_card_d0{GPIOC, bit(8)};
inline constexpr GpioPin gpio_sd_card_d1{GPIOC, bit(9)};
inline constexpr GpioPin gpio_sd_card_d2{GPIOC, bit(10)};
inline constexpr GpioPin gpio_sd_card_d3{GPIOC, bit(11)};

inline constexpr GpioPin gpio_917_swo{GPIOC, bit(7)};  ///< The co-processor's boot mode.
inline constexpr GpioPin gpio_917_rst{GPIOA, bit(4)};

inline constexpr GpioPin gpio_usart1_tx{GPIOB, bit(6)};
inline constexpr GpioPin gpio_usart1_rx{GPIOB, bit(7)};
inline constexpr GpioPin gpio_usart1_rts{GPIOB, bit(3)};
inline constexpr GpioPin gpio_usart1_cts{GPIOB, bit(4)};
inline constexpr GpioPin gpio_usart2_tx{GPIOA, bit(2)};
inline constexpr GpioPin gpio_usart2_rx{GPIOA, bit(3)};
inline constexpr GpioPin gpio_log_usart_tx{GPIOC, bit(3)};
inline constexpr GpioPin gpio_log_usart_rx{GPIOC, bit(2)};

/// Clocks the GPIO ports and enables the interrupts of their 16 lines.
void daxo_hal_resources_init_early();
void daxo_hal_resources_deinit_early();
