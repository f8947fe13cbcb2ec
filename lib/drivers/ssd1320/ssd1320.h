/// The SSD1320 controller of the 160 x 80 OLED. For one thread; each call blocks until it is sent.
#pragma once

#include <cstddef>
#include <cstdint>

/// Rows from the top, two pixels to a byte, the left one in the low nibble.
inline constexpr size_t SSD1320_FRAME_SIZE = 160 * 80 / 2;

/// The pulse widths of the grey levels 1 to 15, rising up to 63.
struct SSD1320GrayscaleTable {
    uint8_t data[15];
};

/// Configures the controller and switches the panel on, all black. Takes some 20 ms.
void ssd1320_init();

/// Writes `SSD1320_FRAME_SIZE` bytes.
void ssd1320_draw(const uint8_t* buf);

/// Also switches the panel's supply. The picture is kept.
void ssd1320_sleep_mode(bool sleep);

void ssd1320_set_contrast(uint8_t contrast);
void ssd1320_set_grayscale_table(const SSD1320GrayscaleTable* grayscale_table);
