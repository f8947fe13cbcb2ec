/*
 * Records the samples that the SAI sends while the control pin keeps the amplifier on, and counts
 * the pin's pulses as a mode. The SAI delivers lazily, so the accessors defined here and the pin
 * handler first let it catch up; samples due before an edge thus meet the old on state.
 */
#include "sim/board/amplifier.h"

namespace sim {
namespace {

/// A shorter low is a pulse of the mode code.
constexpr Time kShutdownLow = 100us;
constexpr size_t kRecordedSeconds = 60;

}  // namespace

Amplifier::Amplifier(Machine& machine, Sai& sai, Pin& control) : clock_(machine.clock), sai_(sai) {
    control.pull(false);
    control.changed.listen([this](bool high) { on_control(high); });
    sai.sent.listen(
        [this](std::span<const int16_t> samples, uint32_t rate) { play(samples, rate); });
}

const std::deque<int16_t>& Amplifier::recording() {
    sai_.catch_up();
    return recording_;
}

void Amplifier::clear_recording() {
    sai_.catch_up();
    recording_.clear();
}

uint64_t Amplifier::samples_played() {
    sai_.catch_up();
    return samples_played_;
}

void Amplifier::on_control(bool high) {
    sai_.catch_up();
    on_ = high;
    if (high) {
        // After a low of 100 us or more the count restarts: a long low and then three rising edges
        // with 5 us lows between them give mode 3.
        mode_ = clock_.now() - low_since_ >= kShutdownLow ? 1 : mode_ + 1;
    } else {
        low_since_ = clock_.now();
    }
}

void Amplifier::play(std::span<const int16_t> samples, uint32_t rate) {
    if (!on_) return;
    sample_rate_ = rate;
    samples_played_ += samples.size();
    recording_.insert(recording_.end(), samples.begin(), samples.end());
    // At 44,100 Hz this keeps the newest 2,646,000 samples.
    const size_t most = kRecordedSeconds * rate;
    if (recording_.size() > most) recording_.erase(recording_.begin(), recording_.end() - most);
}

}  // namespace sim
