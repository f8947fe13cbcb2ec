#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

namespace audio {

/// The ramps that keep a sound from clicking: 1 ms up at its start, 10 ms down when it is cut off.
class Envelope {
public:
    void fade_out() { step_ = kFadeOutStep; }
    bool has_faded_out() const { return step_ == kFadeOutStep && level_ == 0; }

    /// `volume` is from 0 to 1.
    void apply(std::span<int16_t> samples, float volume) {
        for (int16_t& sample : samples) {
            const float gain = volume * (static_cast<float>(level_) / kFullLevel);
            sample = static_cast<int16_t>(std::round(sample * gain));
            level_ = std::clamp(level_ + step_, 0, kFullLevel);
        }
    }

private:
    static constexpr int kFullLevel = 4410;
    static constexpr int kFadeInStep = 100;
    static constexpr int kFadeOutStep = -10;

    int level_ = 0;
    int step_ = kFadeInStep;
};

}  // namespace audio
