/// Shows a counting timer on the status lights: red for work, green for rest.
#pragma once

#include "applications/services/status_lights/status_lights.h"
#include "applications/services/vesk_timer/engine.h"

namespace vesk_timer {

class StatusLightsHook {
public:
    StatusLightsHook(const Engine& engine, Events& events);

private:
    void on_event(const VeskTimerEvent& event);
    void show(VeskTimerState state);

    const Engine& engine_;
    daxo::Record<StatusLights> lights_{RECORD_STATUS_LIGHTS};
    daxo::Subscription<VeskTimerEvent> subscription_;
};

}  // namespace vesk_timer
