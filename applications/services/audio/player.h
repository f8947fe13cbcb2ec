#pragma once

#include <array>
#include <atomic>

#include "applications/services/audio/envelope.h"
#include "applications/services/storage/storage.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_sai.h"

namespace audio {

/// Streams one file to the audio output through a ring whose halves are refilled in turn.
class Player : daxo::Pinned {
public:
    /// `on_end` is called when the output has stopped, and may start the next file.
    Player(DaxoEventLoop* loop, daxo::Callback<void()> on_end);

    /// Only while it is not playing. Logs why it failed.
    bool start(const char* path);

    /// Ends the sound early, without a click.
    void fade_out() { envelope_.fade_out(); }

    bool is_playing() const { return playing_; }

    /// From 0 to 1. Applies to the next half that is filled.
    float volume = 1.0f;

private:
    static constexpr size_t kHalfSamples = 2048;  // 46 ms

    void on_output_event(DaxoHalSaiEvent event);
    void refill();
    bool fill(std::span<int16_t> samples);
    void finish();

    daxo::Callback<void()> on_end_;
    daxo::Record<Storage> storage_{RECORD_STORAGE};
    daxo::Owned<File, storage_file_free> file_{storage_file_alloc(storage_)};
    Envelope envelope_;
    bool playing_ = false;
    bool draining_ = false;  ///< The last of the sound is playing, and silence lies behind it.

    std::atomic<unsigned> played_halves_ = 0;  ///< One bit each, set by the interrupt.
    daxo::Wakeup half_played_;
    std::array<int16_t, 2 * kHalfSamples> ring_{};
};

}  // namespace audio
