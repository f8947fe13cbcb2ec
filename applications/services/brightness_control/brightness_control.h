/// Sets the brightness of both displays and the status lights, from the ambient light or from the
/// owner's setting. Mode and setting are kept across restarts.
///
/// Any thread may call; a call waits only for room in the service's queue. Brightness is in
/// percent, and more than 100 counts as 100.
#pragma once

#include <cstdint>

struct BrightnessControl;
struct DaxoState;

inline constexpr char RECORD_BRIGHTNESS_CONTROL[] = "brightness_control";

inline constexpr uint8_t kMaxBrightness = 100;

enum BrightnessControlModule : uint8_t {
    BrightnessControlModuleFrontDisplay,
    BrightnessControlModuleBackDisplay,
    BrightnessControlModuleStatusLights,
    BrightnessControlModuleMax,
};

enum BrightnessControlBrightnessMode : uint8_t {
    BrightnessControlBrightnessModeAuto,
    BrightnessControlBrightnessModeManual,
};

struct BrightnessControlState {
    BrightnessControlBrightnessMode mode;
    uint8_t effective_brightness;  ///< What is in force, overrides aside.
    uint8_t brightness_setting;    ///< For the manual mode.
};

void brightness_control_set_auto_brightness(BrightnessControl* instance);
void brightness_control_set_manual_brightness(BrightnessControl* instance, uint8_t brightness);

/// The observable `BrightnessControlState`.
DaxoState* brightness_control_get_state(const BrightnessControl* instance);

/// Holds one output at a brightness of its own, until the reset or a restart.
void brightness_control_set_brightness_override(BrightnessControl* instance,
                                                BrightnessControlModule module, uint8_t override);
void brightness_control_reset_brightness_override(BrightnessControl* instance,
                                                  BrightnessControlModule module);
