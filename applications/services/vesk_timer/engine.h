/// The run itself: its phases, the counting of time, and the events that tell of both.
#pragma once

#include "applications/services/vesk_timer/settings.h"
#include "applications/services/vesk_timer/vesk_timer.h"
#include "lib/daxo/daxo.h"

namespace vesk_timer {

inline constexpr char kTag[] = "VeskTimer";

/// The timer's channel. The event is built here because the service's stack is small.
class Events {
public:
    /// `fill` gets a zeroed event of that type.
    template <typename Fill>
    void publish(VeskTimerEventType type, Fill fill) {
        event_ = {};
        event_.type = type;
        fill(event_);
        channel_.publish(event_);
    }

    DaxoPubSub* handle() const { return channel_.handle(); }

private:
    daxo::Channel<VeskTimerEvent> channel_;
    VeskTimerEvent event_{};
};

/// Outside Idle a phase is counting, paused part-way, or waiting at its start.
class Engine : daxo::Pinned {
public:
    /// `on_changed` follows every change that cannot be worked out from the last snapshot and the
    /// clock. A phase that runs out is not one.
    Engine(DaxoEventLoop* loop, Events& events, daxo::Callback<void()> on_changed);

    /// What the next run starts from. Ignored during a run.
    void prepare(const VeskTimerSettings& settings);
    void enable_smart_home() { app_config_.is_smart_home_enabled = true; }

    void start();
    void stop();
    void toggle();
    void skip();
    void finalize();
    void add_time(int32_t minutes);

    void capture(VeskTimerSnapshot& snapshot) const;

    /// Takes over the run without a word; `announce` follows once there is someone to hear it. The
    /// next poll counts the time since the snapshot was taken.
    void restore(const VeskTimerSnapshot& snapshot);

    /// Publishes all that a newcomer needs to show the run.
    void announce();

    VeskTimerState state() const { return state_; }
    bool is_counting() const { return is_counting_; }
    bool is_at_phase_start() const { return elapsed_s_ == 0; }
    const VeskAppConfig& app_config() const { return app_config_; }
    VeskTimerRunInfo run_info() const { return {state_, config_, phase_index_}; }

private:
    void start_counting();
    void stop_counting();
    void poll();
    uint32_t step_s() const;

    void next_phase(bool is_forced);
    VeskTimerState next_state() const;
    uint32_t phase_length_s() const;
    bool has_autostart() const;

    void publish_tick();
    void publish_mode();
    void publish_state();
    void publish_paused();
    void publish_interval_ended(bool is_forced);

    Events& events_;
    daxo::Callback<void()> on_changed_;
    daxo::LoopTimer poll_timer_;

    VeskAppConfig app_config_{};
    VeskTimerConfig config_{};
    char card_id_[kVeskTimerCardIdLength + 1]{};
    bool is_demo_ = false;

    VeskTimerState state_ = VeskTimerStateIdle;
    bool is_counting_ = false;
    uint32_t phase_index_ = 0;
    uint32_t elapsed_s_ = 0;
    uint32_t remaining_s_ = 0;
    int64_t counted_until_ms_ = 0;  ///< By the RTC.
};

}  // namespace vesk_timer
