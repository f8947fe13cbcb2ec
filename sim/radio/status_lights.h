/// The RGB status lights, and the patterns that the co-processor plays on them.
#pragma once

#include <array>

#include "sim/radio/channel.h"

namespace sim {

class StatusLightsChannel : public RadioChannel {
public:
    using Rgb = std::array<int, 3>;

    explicit StatusLightsChannel(RadioLink& link) : RadioChannel(link, 3, "status_lights") {}

    /// What the lights show at this moment, dimmed to their brightness.
    Rgb color() const;

    /// In percent.
    int brightness() const { return brightness_; }

    Signal<RecordView> received;

private:
    enum class Preset : uint8_t { Off, Static, Fade, Rainbow, Blink, Notification };

    struct Pattern {
        Preset preset = Preset::Off;
        Rgb color{};
        Time started{};
    };

    void receive(RecordView record) override;
    void reset() override;

    Pattern pattern_;
    Pattern notification_;  ///< Plays over `pattern_`, which then shows again.
    int brightness_ = 100;
};

}  // namespace sim
