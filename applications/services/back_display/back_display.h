/// The 160 x 80 OLED, in 16 greys.
///
/// Any thread may call, and no call waits for the panel. A null argument stops the system.
#pragma once

#include <cstddef>
#include <cstdint>

struct BackDisplaySrv;

inline constexpr char RECORD_BACK_DISPLAY[] = "back_display";

inline constexpr size_t kBackDisplayWidth = 160;
inline constexpr size_t kBackDisplayHeight = 80;

/// Rows from the top, a byte to a pixel, of which the upper four bits are shown.
inline constexpr size_t kBackDisplayFrameSize = kBackDisplayWidth * kBackDisplayHeight;

struct BackDisplayContrast {
    uint8_t val;
};

/// The pulse widths of the grey levels 1 to 15.
struct BackDisplayGammaTable {
    uint8_t data[15];
};

constexpr size_t back_display_get_width() {
    return kBackDisplayWidth;
}

constexpr size_t back_display_get_height() {
    return kBackDisplayHeight;
}

/// Copies a frame. The panel gets the newest one at its next refresh.
void back_display_draw(BackDisplaySrv* instance, const uint8_t* data);

void back_display_set_contrast(BackDisplaySrv* instance, BackDisplayContrast contrast);
void back_display_set_gamma_table(BackDisplaySrv* instance, const BackDisplayGammaTable* table);

/// Counted: the panel sleeps until each call with true has had its call with false.
void back_display_sleep_mode(BackDisplaySrv* instance, bool sleep);
