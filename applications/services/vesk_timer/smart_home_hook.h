/// Keeps the Matter switch and the timer in step, both ways: the switch is on while work counts.
#pragma once

#include "applications/services/vesk_timer/engine.h"
#include "applications/services/vesk_timer/inbox.h"

namespace vesk_timer {

class SmartHomeHook {
public:
    /// A run that the switch starts takes `settings` as they are then.
    SmartHomeHook(DaxoEventLoop* loop, Engine& engine, Events& events, Inbox& inbox,
                  const VeskTimerSettings& settings);

    /// A report of the switch, once it has come through the inbox.
    void handle_switch_state(MatterSwitchState reported);

private:
    void post_report(const MatterSwitchState& reported);
    void on_settled();
    void on_switched_on();
    void on_switched_off();
    void start_run();

    void on_event(const VeskTimerEvent& event);
    void follow_timer(bool is_on);
    bool drive(MatterSwitchState wanted);

    Engine& engine_;
    Inbox& inbox_;
    const VeskTimerSettings& settings_;

    MatterSwitchState known_ = MatterSwitchStateUnknown;  ///< Unknown until the first report.

    // Our own moves of the switch are reported back. When they follow each other closely, as in
    // catching up across a rest, the report of an earlier one would pass for a controller's and
    // stop the run. So then only the last report counts, once the switch has settled.
    uint32_t recent_moves_ = 0;
    MatterSwitchState held_report_ = MatterSwitchStateUnknown;
    daxo::LoopTimer settle_timer_;

    daxo::Record<Matter> matter_{RECORD_MATTER};
    daxo::Subscription<VeskTimerEvent> timer_subscription_;
    daxo::Subscription<MatterSwitchState> switch_subscription_;
};

}  // namespace vesk_timer
