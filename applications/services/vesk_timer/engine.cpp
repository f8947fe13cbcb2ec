/*
 * Runs the timer as a state machine of Idle, Work and Rest, driven by requests and by a periodic
 * poll that turns RTC time into whole seconds. Settings are taken in while Idle, a start opens the
 * first phase, and `next_phase` moves on when a phase runs out or is skipped. Changes go out as
 * events, while `on_changed_` is called from requests and not from the poll. A run can be captured
 * as a snapshot and restored from one. Nothing here locks, so requests must not overlap with the
 * poll.
 */
#include "applications/services/vesk_timer/engine.h"

#include <algorithm>

#include "targets/k21/daxo_hal/daxo_hal_rtc.h"

namespace vesk_timer {

namespace {

constexpr auto kPollPeriod = 33ms;
constexpr uint32_t kMsPerSecond = 1000;

/// What adding time leaves at the least, and what it makes of an infinite run.
constexpr uint32_t kShortestOverrideS = 5 * 60;

/// The demo takes the first step that is shorter than the time left.
constexpr uint32_t kDemoStepsS[] = {60, 30, 15, 5};

constexpr const char* kStateNames[VeskTimerStateMax] = {"Idle", "Work", "Rest"};

/// A peer's phase may be as long as the field allows, and time can be added to it.
uint32_t to_ms(uint64_t seconds) {
    return std::min<uint64_t>(seconds * kMsPerSecond, UINT32_MAX);
}

/// The next multiple of `step` above `value`, or below it for a negative step.
int64_t next_multiple(int64_t value, int64_t step) {
    // With a step of 300, both 600 and 620 become 900. With -300, 620 has an excess of 20 and
    // becomes 600, while 600 becomes 300.
    const int64_t excess = value % step;
    return step < 0 && excess != 0 ? value - excess : value - excess + step;
}

}  // namespace

Engine::Engine(DaxoEventLoop* loop, Events& events, daxo::Callback<void()> on_changed)
    : events_(events),
      on_changed_(on_changed),
      poll_timer_(loop, daxo::bind<&Engine::poll>(this), DaxoEventLoopTimerTypePeriodic) {}

// Requests

void Engine::prepare(const VeskTimerSettings& settings) {
    // Phase lengths and the cycle count are read from `config_` throughout a run, so it must not
    // change under one.
    if (state_ != VeskTimerStateIdle) return;
    app_config_ = settings.profile.app_config;
    config_ = settings.profile.timer_config;
    std::ranges::copy(settings.profile.metadata.card_id, card_id_);
    is_demo_ = settings.is_demo_mode_enabled;
}

void Engine::start() {
    if (state_ == VeskTimerStateIdle) {
        // Goes first, so listeners know the mode when the first state and tick arrive.
        publish_mode();
        next_phase(true);
        DAXO_LOG_I(kTag, "Started");
    } else {
        // Reached by a paused run and by one waiting at the start of a phase. The state of a
        // waiting phase has not been published yet, so everything is announced.
        start_counting();
        announce();
        DAXO_LOG_I(kTag, "Resumed");
    }
    on_changed_();
}

void Engine::stop() {
    if (state_ == VeskTimerStateIdle) return;
    state_ = VeskTimerStateIdle;
    stop_counting();
    publish_state();
    DAXO_LOG_I(kTag, "Stopped");
    on_changed_();
}

void Engine::toggle() {
    // The key may have been pressed just as the run ended.
    if (state_ == VeskTimerStateIdle) return;
    is_counting_ ? stop_counting() : start_counting();
    DAXO_LOG_I(kTag, "%s", is_counting_ ? "Resumed" : "Paused");
    publish_paused();
    on_changed_();
}

void Engine::skip() {
    if (!is_counting_) return;
    // Forced, so the next phase starts at once even without autostart. Skipping the last work
    // phase ends the run.
    next_phase(true);
    on_changed_();
    DAXO_LOG_I(kTag, "Skipped");
}

void Engine::finalize() {
    if (state_ != VeskTimerStateIdle) return;
    // Nothing changes in the engine. A run that the poll ended has not been reported through
    // `on_changed_`, and this makes up for it.
    on_changed_();
    DAXO_LOG_I(kTag, "Finalized");
}

void Engine::add_time(int32_t minutes) {
    if (!is_counting_ || minutes == 0) return;

    if (config_.mode == VeskTimerModeInfinite) {
        if (minutes < 0) return;
        // Must come before `start_counting`, which leaves the poll timer off in infinite mode.
        config_.mode = VeskTimerModeSimple;
        remaining_s_ = kShortestOverrideS;
        elapsed_s_ = 0;
        start_counting();
        announce();
        on_changed_();
        return;
    }

    // The clamp below would lengthen such a phase: 200 s less five minutes would come out as 300
    // s.
    if (minutes < 0 && remaining_s_ < kShortestOverrideS) return;
    // Any longer, and the run's snapshots would be invalid.
    const uint32_t longest_ms =
        config_.mode == VeskTimerModeInterval ? kVeskTimerPhaseMaxMs : kVeskTimerSimpleMaxMs;
    // Rounds rather than adds: five minutes more turn 1510 s into 1800 s, not 1810 s. `elapsed_s_`
    // stays, so the phase's total changes along with the time left.
    remaining_s_ = std::clamp<int64_t>(next_multiple(remaining_s_, int64_t{minutes} * 60),
                                       kShortestOverrideS, longest_ms / kMsPerSecond);
    start_counting();
    publish_tick();
    on_changed_();
    DAXO_LOG_I(kTag, "Interval override");
}

// Snapshots

void Engine::capture(VeskTimerSnapshot& snapshot) const {
    snapshot = {};
    snapshot.timestamp_ms = daxo_hal_rtc_get_timestamp_ms();
    snapshot.app_config = app_config_;
    if (state_ == VeskTimerStateIdle) return;

    VeskTimerSnapshotCommon common{.card_id = {}, .is_paused = !is_counting_};
    std::ranges::copy(card_id_, common.card_id);
    switch (config_.mode) {
    case VeskTimerModeInfinite:
        snapshot.type = VeskTimerSnapshotTypeInfinite;
        snapshot.infinite = {common};
        break;
    case VeskTimerModeSimple:
        snapshot.type = VeskTimerSnapshotTypeSimple;
        snapshot.simple = {common, to_ms(remaining_s_)};
        break;
    case VeskTimerModeInterval:
        snapshot.type = VeskTimerSnapshotTypeInterval;
        // The total is the sum of both counts, not the configured length, so it includes any time
        // added.
        snapshot.interval = {common,
                             {phase_index_, to_ms(remaining_s_ + elapsed_s_), to_ms(remaining_s_)},
                             config_.interval};
        break;
    default: daxo_crash("Invalid VeskTimerMode value");
    }
}

void Engine::restore(const VeskTimerSnapshot& snapshot) {
    // Needed for a snapshot that is paused or not started, since what follows can only start the
    // count.
    stop_counting();
    app_config_ = snapshot.app_config;
    state_ = VeskTimerStateWork;

    switch (snapshot.type) {
    case VeskTimerSnapshotTypeNotStarted:
        state_ = VeskTimerStateIdle;
        // Such a snapshot brings no configuration. With this mode, a `start` without `prepare`
        // crashes in `publish_mode`.
        config_.mode = VeskTimerModeMax;
        return;
    case VeskTimerSnapshotTypeInfinite: config_.mode = VeskTimerModeInfinite; break;
    case VeskTimerSnapshotTypeSimple:
        config_.mode = VeskTimerModeSimple;
        elapsed_s_ = 0;
        remaining_s_ = snapshot.simple.time_left_ms / kMsPerSecond;
        break;
    case VeskTimerSnapshotTypeInterval: {
        const VeskTimerIntervalState& phase = snapshot.interval.state;
        config_ = {.mode = VeskTimerModeInterval, .interval = snapshot.interval.config};
        phase_index_ = phase.index;
        // A total of 1,500,000 ms with 600,000 ms left gives 900 s elapsed and 600 s remaining.
        elapsed_s_ = (phase.time_total_ms - phase.time_left_ms) / kMsPerSecond;
        remaining_s_ = phase.time_left_ms / kMsPerSecond;
        // Work and rest alternate from work at index 0, so odd phases are rests.
        if (phase.index % 2 == 1) state_ = VeskTimerStateRest;
        break;
    }
    default: daxo_crash("Invalid VeskTimerSnapshotType value");
    }

    // Read through `infinite` whatever the type, as all three kinds begin with the common part.
    std::ranges::copy(snapshot.infinite.common.card_id, card_id_);
    if (!snapshot.infinite.common.is_paused) start_counting();
    // Must follow `start_counting`, which sets this to the present. Moved back, it makes the next
    // poll of a 90 s old snapshot count those 90 s.
    counted_until_ms_ = snapshot.timestamp_ms;
}

// Counting

void Engine::start_counting() {
    if (config_.mode != VeskTimerModeInfinite) poll_timer_.start(kPollPeriod);
    // Time spent paused or waiting is thereby left out of the count.
    counted_until_ms_ = daxo_hal_rtc_get_timestamp_ms();
    is_counting_ = true;
}

void Engine::stop_counting() {
    poll_timer_.stop();
    is_counting_ = false;
}

void Engine::poll() {
    // A stopped timer may still fire in the loop's present pass.
    if (!is_counting_ || config_.mode == VeskTimerModeInfinite) return;

    const int64_t now_ms = daxo_hal_rtc_get_timestamp_ms();
    // The clock was set back. Counting goes on from the new time, and the phase neither gains nor
    // loses seconds.
    if (now_ms < counted_until_ms_) {
        counted_until_ms_ = now_ms;
        publish_tick();
        return;
    }

    const int64_t gap_ms = now_ms - counted_until_ms_;
    // A gap of 2350 ms counts two seconds and leaves 350 ms for the next poll. If a phase ends
    // without autostart, counting stops and the seconds left over are dropped.
    for (int64_t seconds = gap_ms / kMsPerSecond; seconds > 0 && is_counting_; --seconds) {
        const uint32_t step = step_s();
        // Zero is shown for a second of its own: without demo steps, a 60 s phase reaches 0 at its
        // 60th second and changes at the 61st.
        if (remaining_s_ < step) {
            next_phase(false);
            continue;
        }
        remaining_s_ -= step;
        elapsed_s_ += step;
        // One tick after the last second is enough; a long gap would otherwise flood the channel.
        if (seconds == 1) publish_tick();
    }
    // The fraction is carried over, so the count does not drift with the poll's period.
    counted_until_ms_ = now_ms - gap_ms % kMsPerSecond;
}

uint32_t Engine::step_s() const {
    if (!is_demo_) return 1;
    for (const uint32_t step : kDemoStepsS) {
        // Being strict, this cannot step to zero: 60 s left drops to 30, 15, 10 and 5, and then by
        // single seconds.
        if (remaining_s_ > step) return step;
    }
    return 1;
}

// Phases

void Engine::next_phase(bool is_forced) {
    // Must be worked out before `state_` changes, or a first phase would not start at index 0.
    const bool is_in_series = state_ != VeskTimerStateIdle && config_.mode == VeskTimerModeInterval;
    phase_index_ = is_in_series ? phase_index_ + 1 : 0;

    const VeskTimerState next = next_state();
    DAXO_LOG_I(kTag, "State change: %s -> %s", kStateNames[state_], kStateNames[next]);
    state_ = next;

    if (state_ == VeskTimerStateIdle) {
        stop_counting();
        publish_state();
        publish_interval_ended(is_forced);
        return;
    }

    elapsed_s_ = 0;
    remaining_s_ = phase_length_s();
    // Without autostart the engine already holds the new phase but waits at its start, and
    // listeners are told only that the last one ended.
    if (is_forced || has_autostart()) {
        start_counting();
        publish_state();
        publish_tick();
    } else {
        stop_counting();
        publish_interval_ended(is_forced);
    }
}

/// `phase_index_` is already that of the phase to come.
VeskTimerState Engine::next_state() const {
    const bool is_interval = config_.mode == VeskTimerModeInterval;
    switch (state_) {
    case VeskTimerStateIdle: return VeskTimerStateWork;
    case VeskTimerStateWork:
        // The last cycle has no rest. With two cycles, index 1 gives 1 < 2 and a rest, while index
        // 3 gives 2 < 2 and ends the run.
        return is_interval && phase_index_ / 2 + 1 < config_.interval.cycles_count
                   ? VeskTimerStateRest
                   : VeskTimerStateIdle;
    case VeskTimerStateRest:
        if (!is_interval) daxo_crash("Invalid timer mode in rest state");
        return VeskTimerStateWork;
    default: daxo_crash("Invalid VeskTimerState value");
    }
}

uint32_t Engine::phase_length_s() const {
    const bool is_work = state_ == VeskTimerStateWork;
    switch (config_.mode) {
    // A placeholder, since the poll does not count an infinite run down.
    case VeskTimerModeInfinite: return UINT32_MAX;
    case VeskTimerModeSimple:
        if (!is_work) daxo_crash("Invalid timer state in simple mode");
        return config_.simple.total_time_ms / kMsPerSecond;
    case VeskTimerModeInterval:
        if (is_work) return config_.interval.work_time_ms / kMsPerSecond;
        if (state_ != VeskTimerStateRest) daxo_crash("Invalid timer state in interval mode");
        return config_.interval.rest_time_ms / kMsPerSecond;
    default: daxo_crash("Invalid VeskTimerMode value");
    }
}

bool Engine::has_autostart() const {
    return config_.mode == VeskTimerModeInterval && config_.interval.is_autostart_enabled;
}

// Events

void Engine::announce() {
    // While Idle the mode may be `VeskTimerModeMax`, which `publish_mode` would crash on.
    if (state_ == VeskTimerStateIdle) return publish_state();
    publish_mode();
    publish_tick();
    publish_state();
    publish_paused();
}

void Engine::publish_tick() {
    events_.publish(VeskTimerEventTypeTick, [&](VeskTimerEvent& event) {
        event.tick = {elapsed_s_, remaining_s_};
    });
}

void Engine::publish_mode() {
    if (config_.mode >= VeskTimerModeMax) daxo_crash("Invalid VeskTimerMode value");
    DAXO_LOG_D(kTag, "New mode: %s", vesk_timer_get_mode_names()[config_.mode]);
    events_.publish(VeskTimerEventTypeModeChanged,
                    [&](VeskTimerEvent& event) { event.mode_changed = {config_.mode}; });
}

void Engine::publish_state() {
    DAXO_LOG_D(kTag, "New state: %s", kStateNames[state_]);
    events_.publish(VeskTimerEventTypeStateChanged,
                    [&](VeskTimerEvent& event) { event.state_changed = {state_}; });
}

void Engine::publish_paused() {
    DAXO_LOG_D(kTag, "%s: %s", is_counting_ ? "Resumed" : "Paused", kStateNames[state_]);
    events_.publish(VeskTimerEventTypePaused,
                    [&](VeskTimerEvent& event) { event.paused = {!is_counting_}; });
}

void Engine::publish_interval_ended(bool is_forced) {
    DAXO_LOG_D(kTag, "Interval ended: %s", kStateNames[state_]);
    events_.publish(VeskTimerEventTypeIntervalEnded,
                    [&](VeskTimerEvent& event) { event.interval_ended = {is_forced}; });
}

}  // namespace vesk_timer
