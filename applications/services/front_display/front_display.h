/// The 72 x 16 LED matrix. It stays dark until the power service has found a battery.
///
/// Any thread may call; a call waits for room in the service's queue. A null argument stops the
/// system.
#pragma once

#include <cstddef>
#include <cstdint>

struct FrontDisplaySrv;

inline constexpr char RECORD_FRONT_DISPLAY[] = "front_display";

inline constexpr size_t kFrontDisplayWidth = 72;
inline constexpr size_t kFrontDisplayHeight = 16;

/// Rows from the top; a pixel is blue, green, red.
inline constexpr size_t kFrontDisplayFrameSize = kFrontDisplayWidth * kFrontDisplayHeight * 3;

struct FrontDisplayBrightness {
    uint8_t val;  ///< Percent; more than 100 counts as 100.
};

/// Returns once the service has copied the frame or, while blanked, dropped it. Of frames that come
/// during a transfer to the LEDs only the newest is shown.
void front_display_draw(FrontDisplaySrv* instance, const uint8_t* frame_buffer);

void front_display_set_brightness(FrontDisplaySrv* instance, FrontDisplayBrightness brightness);

/// Fades the picture out, or back in, in some 200 ms.
void front_display_set_blanked(FrontDisplaySrv* instance, bool blanked);

/// Shows black and cuts the matrix's power, or restores the power. The picture is not kept.
void front_display_sleep_mode(FrontDisplaySrv* instance, bool sleep);
