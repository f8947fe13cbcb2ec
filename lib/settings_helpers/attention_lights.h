/// The status lights blinking at full brightness, whatever the owner's level, while the device
/// waits for a phone or a hub to pair.
#pragma once

#include "applications/services/brightness_control/brightness_control.h"
#include "applications/services/status_lights/status_lights.h"
#include "lib/daxo/record.h"

namespace settings {

class AttentionLights : daxo::Pinned {
public:
    void blink(Color color) {
        brightness_control_set_brightness_override(brightness_, BrightnessControlModuleStatusLights,
                                                   kFullBrightness);
        status_lights_run_preset(lights_, StatusLightsPresetBlink, color);
        is_blinking_ = true;
    }

    /// Does nothing unless they blink.
    void off() {
        if (!is_blinking_) return;
        is_blinking_ = false;
        status_lights_run_preset(lights_, StatusLightsPresetOff, {});
        brightness_control_reset_brightness_override(brightness_,
                                                     BrightnessControlModuleStatusLights);
    }

    ~AttentionLights() { off(); }

private:
    static constexpr uint8_t kFullBrightness = 100;

    daxo::Record<StatusLights> lights_{RECORD_STATUS_LIGHTS};
    daxo::Record<BrightnessControl> brightness_{RECORD_BRIGHTNESS_CONTROL};
    bool is_blinking_ = false;
};

}  // namespace settings
