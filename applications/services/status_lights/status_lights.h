/// The RGB status lights. Their patterns run on the co-processor.
///
/// Any thread may call. Calls are served one at a time and wait for their turn for at most 5 s,
/// then as long again for the link. Nothing is retried.
#pragma once

#include <cstdint>

#include "lib/toolbox/color.h"

struct StatusLights;

inline constexpr char RECORD_STATUS_LIGHTS[] = "status_lights";

enum StatusLightsPreset : uint8_t {
    StatusLightsPresetOff,
    StatusLightsPresetStaticColor,
    StatusLightsPresetFade,
    StatusLightsPresetRainbowGradient,
    StatusLightsPresetBlink,
    StatusLightsPresetNotification,
    StatusLightsPresetsCount,
};

enum StatusLightsStatus : uint8_t {
    StatusLightsStatusOk,
    StatusLightsStatusTimeout,  ///< The link is not up yet, or did not take the command.
    StatusLightsStatusError,    ///< The link has failed.
};

struct StatusLightsBrightness {
    uint8_t val;  ///< Percent; more than 100 counts as 100.
};

/// A preset out of range stops the system.
StatusLightsStatus status_lights_run_preset(StatusLights* instance, StatusLightsPreset preset,
                                            Color color);

/// For brightness control; others ask that for an override.
StatusLightsStatus status_lights_set_brightness(StatusLights* instance,
                                                StatusLightsBrightness brightness);
