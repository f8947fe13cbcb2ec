#pragma once

#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_sai.h"

namespace audio {

/// The amplifier's power. It needs a while to settle, so it stays on between sounds that follow
/// each other closely.
class Amplifier : daxo::Pinned {
public:
    /// `on_warm` is called at the end of each warm-up.
    Amplifier(DaxoEventLoop* loop, daxo::Callback<void()> on_warm)
        : on_warm_(on_warm),
          warmup_timer_(loop, daxo::bind<&Amplifier::end_warmup>(this)),
          cooldown_timer_(loop, daxo::bind<&Amplifier::switch_off>(this)) {}

    /// Switches it on, or keeps it from going off.
    void demand() {
        cooldown_timer_.stop();
        cooling_down_ = false;
        if (state_ != State::Off) return;
        daxo_hal_sai_enable_amplifier();
        state_ = State::WarmingUp;
        warmup_timer_.start(kWarmup);
    }

    /// Lets it go off after the cooldown, counted from the first such call.
    void dismiss() {
        if (state_ == State::Off || std::exchange(cooling_down_, true)) return;
        cooldown_timer_.start(kCooldown);
    }

    bool is_warming_up() const { return state_ == State::WarmingUp; }

private:
    enum class State : uint8_t { Off, WarmingUp, On };

    static constexpr daxo::Milliseconds kWarmup = 100ms;
    static constexpr daxo::Milliseconds kCooldown = 3s;

    void end_warmup() {
        state_ = State::On;
        on_warm_();
    }

    void switch_off() {
        daxo_hal_sai_disable_amplifier();
        state_ = State::Off;
        cooling_down_ = false;
    }

    daxo::Callback<void()> on_warm_;
    daxo::LoopTimer warmup_timer_;
    daxo::LoopTimer cooldown_timer_;
    State state_ = State::Off;
    bool cooling_down_ = false;
};

}  // namespace audio
