/*
 * Turns timer events into a preset and colour for the status lights, taken from a table with one
 * row per timer state.
 */
#include "applications/services/vesk_timer/status_lights_hook.h"

namespace vesk_timer {

namespace {

struct VeskTimerStatusLightsPreset {
    StatusLightsPreset preset;
    Color color;
};

// Rows follow the order of VeskTimerState, because show() uses the state as the index.
constexpr VeskTimerStatusLightsPreset status_lights_presets[VeskTimerStateMax] = {
    {StatusLightsPresetOff, {}},
    {StatusLightsPresetStaticColor, {.b = 0, .g = 0, .r = 150, .a = 255}},
    {StatusLightsPresetStaticColor, {.b = 5, .g = 150, .r = 10, .a = 255}},
};

}  // namespace

StatusLightsHook::StatusLightsHook(const Engine& engine, Events& events)
    : engine_(engine),
      subscription_(events.handle(), daxo::bind<&StatusLightsHook::on_event>(this)) {}

void StatusLightsHook::on_event(const VeskTimerEvent& event) {
    switch (event.type) {
    case VeskTimerEventTypeStateChanged: return show(event.state_changed.state);
    // The lights go off when an interval ends, whatever state the engine is in.
    case VeskTimerEventTypeIntervalEnded: return show(VeskTimerStateIdle);
    case VeskTimerEventTypePaused:
        // A pause looks like idle. When it ends, the engine is asked for its state, so the colour
        // of the current phase comes back.
        return show(event.paused.is_paused ? VeskTimerStateIdle : engine_.state());
    default: return;
    }
}

void StatusLightsHook::show(VeskTimerState state) {
    status_lights_run_preset(lights_, status_lights_presets[state].preset,
                             status_lights_presets[state].color);
}

}  // namespace vesk_timer
