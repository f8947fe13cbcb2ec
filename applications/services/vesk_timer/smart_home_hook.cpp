/*
 * Links the Matter switch and the run in both directions. Reports arrive on the Matter service's
 * thread, pass through the inbox and reach handle_switch_state, which starts, resumes, skips or
 * stops; timer events reach follow_timer, which moves the switch. Both compare with known_ and
 * drop what it already says, so that one side does not keep answering the other. The settle timer
 * holds reports back while several of our own moves are under way.
 */
#include "applications/services/vesk_timer/smart_home_hook.h"

#include "applications/services/vesk_timer/app_hook.h"

namespace vesk_timer {

namespace {

constexpr daxo::Milliseconds kSettleTime = 500ms;

}  // namespace

// The subscriptions are constructed last, so what their callbacks use exists before the first call
// can come.
SmartHomeHook::SmartHomeHook(DaxoEventLoop* loop, Engine& engine, Events& events, Inbox& inbox,
                             const VeskTimerSettings& settings)
    : engine_(engine),
      inbox_(inbox),
      settings_(settings),
      settle_timer_(loop, daxo::bind<&SmartHomeHook::on_settled>(this)),
      timer_subscription_(events.handle(), daxo::bind<&SmartHomeHook::on_event>(this)),
      switch_subscription_(matter_get_switch_state(matter_),
                           daxo::bind<&SmartHomeHook::post_report>(this)) {}

// From the switch to the timer

/// On the Matter service's thread.
void SmartHomeHook::post_report(const MatterSwitchState& reported) {
    daxo_check(reported <= MatterSwitchStateOn);
    inbox_.post(request::HandleMatter{reported});
}

void SmartHomeHook::handle_switch_state(MatterSwitchState reported) {
    const bool is_first = known_ == MatterSwitchStateUnknown;
    // After one move, known_ already matches its report, which is dropped below. While the switch
    // is unknown, follow_timer leaves known_ alone, so a single move is enough to hold reports
    // back.
    if (recent_moves_ > 1 || (is_first && recent_moves_ > 0)) {
        // The timer may have run out before anything was reported, with recent_moves_ left as it
        // was. A late report then starts it again, while further ones do not prolong the wait.
        if (!settle_timer_.is_running()) settle_timer_.start(kSettleTime);
        held_report_ = reported;
        return;
    }
    if (reported == MatterSwitchStateUnknown || reported == known_) return;

    if (is_first) {
        // The first report says where the switch stands, not that someone has moved it.
        known_ = reported;
    } else if (reported == MatterSwitchStateOn) {
        on_switched_on();
    } else {
        on_switched_off();
    }
}

void SmartHomeHook::on_settled() {
    // Moves made while the co-processor is starting are reported only once it has.
    if (known_ == MatterSwitchStateUnknown && held_report_ == MatterSwitchStateUnknown) return;
    // Cleared first, or the held report would only be held again. If none was held, Unknown is
    // passed on and ignored.
    recent_moves_ = 0;
    handle_switch_state(std::exchange(held_report_, MatterSwitchStateUnknown));
}

/// Where work begins to count, it is the timer's own event that records the switch as on.
void SmartHomeHook::on_switched_on() {
    const bool is_rest = engine_.state() == VeskTimerStateRest;
    const bool is_waiting = !engine_.is_counting() && engine_.is_at_phase_start();

    if (engine_.state() == VeskTimerStateIdle || is_waiting) {
        start_run();
        // This goes past follow_timer, which would drop the move if known_ still said off.
        if (is_rest) drive(MatterSwitchStateOff);
    } else if (is_rest) {
        if (!engine_.is_counting()) engine_.toggle();
        engine_.skip();
    } else if (engine_.is_counting()) {
        // Work counts already, so no event needs to follow that would record this.
        known_ = MatterSwitchStateOn;
    } else {
        engine_.toggle();
    }
}

void SmartHomeHook::on_switched_off() {
    // Recorded before the run is stopped, so that an event from stopping finds the switch already
    // off and does not move it.
    known_ = MatterSwitchStateOff;
    if (engine_.state() == VeskTimerStateIdle) return;
    engine_.stop();
    exit_app(inbox_);
}

void SmartHomeHook::start_run() {
    engine_.prepare(settings_);
    // on_event ignores events while smart home is disabled in the run's configuration, so this
    // comes before start(), and after prepare() has taken the settings.
    engine_.enable_smart_home();
    start_app(inbox_, engine_.app_config());
    engine_.start();
}

// From the timer to the switch

void SmartHomeHook::on_event(const VeskTimerEvent& event) {
    if (!engine_.app_config().is_smart_home_enabled) return;

    const bool is_work = engine_.state() == VeskTimerStateWork;
    switch (event.type) {
    case VeskTimerEventTypeStateChanged: return follow_timer(is_work && engine_.is_counting());
    case VeskTimerEventTypeIntervalEnded: return follow_timer(false);
    case VeskTimerEventTypePaused:
        if (is_work) follow_timer(!event.paused.is_paused);
        return;
    default: return;
    }
}

void SmartHomeHook::follow_timer(bool is_on) {
    const MatterSwitchState wanted = is_on ? MatterSwitchStateOn : MatterSwitchStateOff;
    // A failed move leaves known_ as it was, so the next event can try again.
    if (wanted == known_ || !drive(wanted)) return;

    if (known_ != MatterSwitchStateUnknown) known_ = wanted;
    // A report held until now is older than this move and says nothing about its outcome.
    held_report_ = MatterSwitchStateUnknown;
    ++recent_moves_;
    settle_timer_.start(kSettleTime);
}

bool SmartHomeHook::drive(MatterSwitchState wanted) {
    if (matter_set_switch_state(matter_, wanted) == MatterStatusOk) return true;
    DAXO_LOG_E(kTag, "Failed to set matter switch state");
    return false;
}

}  // namespace vesk_timer
