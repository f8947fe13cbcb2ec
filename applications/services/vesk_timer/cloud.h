/// The timer's MQTT topics, in both directions.
#pragma once

#include "applications/services/mqtt/mqtt.h"
#include "applications/services/vesk_timer/vesk_timer.h"
#include "lib/daxo/daxo.h"

namespace vesk_timer {

class Cloud {
public:
    /// What arrives from now on is offered to `timer`.
    void subscribe(VeskTimer* timer);

    // A publication that fails is not repeated: the next carries newer state.

    void publish(const VeskTimerSnapshot& snapshot);
    void publish(VeskTimerProfileId id, const VeskTimerProfile& profile);

private:
    daxo::Record<Mqtt> mqtt_{RECORD_MQTT};
};

}  // namespace vesk_timer
