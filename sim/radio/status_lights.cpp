/*
 * Plays light patterns without a timer: a command stores a preset, a color and its start time, and
 * `color` works out from the clock what shows at the moment it is asked. A notification is stored
 * apart from the other patterns and covers them for its three pulses. Brightness scales whatever
 * shows, so a new value acts at once, without restarting the pattern.
 */
#include "sim/radio/status_lights.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "sim/fail.h"

namespace sim {
namespace {

using namespace std::chrono_literals;
using Rgb = StatusLightsChannel::Rgb;

constexpr Time kFadePeriod = 2s;
constexpr Time kRainbowPeriod = 6s;
constexpr Time kBlinkPeriod = 1s;
constexpr Time kPulsePeriod = 600ms;
constexpr int kNotificationPulses = 3;

struct Command {
    enum : uint8_t { RunPreset, SetBrightness } id;
    uint8_t value, blue, green, red, alpha;
};
static_assert(sizeof(Command) == 6);

/// From 0 to 1 in each period.
double phase(Time age, Time period) {
    // An age of 2.5 s in a period of 2 s gives 0.25.
    return static_cast<double>((age % period).count()) / period.count();
}

/// From dark to full and back.
double swell(double phase) {
    return (1 - std::cos(2 * std::numbers::pi * phase)) / 2;
}

Rgb dimmed(Rgb color, double factor) {
    for (int& channel : color) channel = std::lround(channel * factor);
    return color;
}

Rgb hue(double phase) {
    const auto channel = [&](double peak) -> int {
        // The remainder measures the shorter way round the circle, so 0.9 is 0.1 from red's peak
        // at 0. At phase 0.5 red is 3 sixths away and dark, while green and blue are 1 away and
        // full: cyan.
        const double sixths_away = 6 * std::abs(std::remainder(phase - peak, 1));
        return std::lround(255 * std::clamp(2 - sixths_away, 0.0, 1.0));
    };
    return {channel(0), channel(1.0 / 3), channel(2.0 / 3)};
}

}  // namespace

Rgb StatusLightsChannel::color() const {
    const Time now = machine.clock.now();
    // The preset is tested too, since an empty notification starts at time 0 and would otherwise
    // hide the pattern while the clock is below 1.8 s.
    const bool notifies = notification_.preset == Preset::Notification &&
                          now - notification_.started < kNotificationPulses * kPulsePeriod;
    const auto& [preset, color, started] = notifies ? notification_ : pattern_;
    // A covered pattern keeps its own start, so it comes back as far on as if it had never been
    // hidden.
    const Time age = now - started;
    const double level = brightness_ / 100.0;

    switch (preset) {
    case Preset::Off: break;
    case Preset::Static: return dimmed(color, level);
    case Preset::Fade: return dimmed(color, level * swell(phase(age, kFadePeriod)));
    case Preset::Rainbow: return dimmed(hue(phase(age, kRainbowPeriod)), level);
    case Preset::Blink: return dimmed(color, phase(age, kBlinkPeriod) < 0.5 ? level : 0);
    case Preset::Notification: return dimmed(color, level * swell(phase(age, kPulsePeriod)));
    }
    return {};
}

void StatusLightsChannel::receive(RecordView record) {
    received(record);
    const auto command = record_as<Command>(record);
    if (!command || record.size() != sizeof(Command)) fail(name(), "not a 6-byte command");

    const auto preset = static_cast<Preset>(command->value);
    if (command->id == Command::SetBrightness && command->value <= 100) {
        brightness_ = command->value;
    } else if (command->id == Command::RunPreset && preset <= Preset::Notification) {
        (preset == Preset::Notification ? notification_ : pattern_) = {
            preset, {command->red, command->green, command->blue}, machine.clock.now()};
    } else {
        fail(name(), "no such command, preset or brightness");
    }
}

void StatusLightsChannel::reset() {
    pattern_ = notification_ = {};
    brightness_ = 100;
}

}  // namespace sim
