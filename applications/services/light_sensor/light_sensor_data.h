#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "applications/services/light_sensor/light_sensor.h"

/// The last readings, their mean, and the level that follows it.
class LightSensorData {
public:
    static constexpr size_t kReadings = 5;

    constexpr LightSensorData() { readings_.fill(kMinLux); }

    void add(float lux) {
        lux = lux > kMinLux ? std::min(lux, kMaxLux) : kMinLux;
        readings_[next_] = lux;
        next_ = (next_ + 1) % kReadings;

        const float mean = std::accumulate(readings_.begin(), readings_.end(), 0.0f) / kReadings;
        state_.lux = {.mean = mean, .instant = lux};

        const float exact_level = logf(mean) * kLevelsPerLogLux;
        if (fabsf(exact_level - state_.level.val) > kHysteresis) {
            state_.level.val = static_cast<uint8_t>(exact_level);
        }
    }

    const LightSensorState& state() const { return state_; }

private:
    static constexpr float kMinLux = 1;
    static constexpr float kMaxLux = 10000;
    static constexpr float kLevelsPerLogLux = 1.6286043f;  // The top level / ln kMaxLux.

    /// Light that hovers at a level's lower edge does not make the displays flicker.
    static constexpr float kHysteresis = 1.0f / 30;

    std::array<float, kReadings> readings_{};
    size_t next_ = 0;
    LightSensorState state_{.lux = {kMinLux, kMinLux}, .level = {0}};
};
