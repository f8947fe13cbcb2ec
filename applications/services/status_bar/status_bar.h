/// The column of icons at the right edge of the back display: Bluetooth, Wi-Fi, sound, USB and the
/// battery. It follows those services by itself and has no calls.
#pragma once

struct StatusBar;

inline constexpr char RECORD_STATUS_BAR[] = "status_bar";
