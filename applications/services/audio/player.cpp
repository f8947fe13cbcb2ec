#include "applications/services/audio/player.h"

namespace audio {
namespace {

constexpr char kTag[] = "Audio";

constexpr unsigned kFirstHalf = 1 << DaxoHalSaiEventHalfTransfer;
constexpr unsigned kSecondHalf = 1 << DaxoHalSaiEventTransferComplete;

}  // namespace

Player::Player(DaxoEventLoop* loop, daxo::Callback<void()> on_end)
    : on_end_(on_end), half_played_(loop, daxo::bind<&Player::refill>(this)) {
    daxo_hal_sai_set_buffer(ring_.data(), ring_.size());
    daxo_hal_sai_set_callback(daxo::thunk<&Player::on_output_event>, this);
}

bool Player::start(const char* path) {
    daxo_check(!playing_);
    envelope_ = {};
    draining_ = false;

    // Whoever is writing the file may be waiting for this thread.
    if (!storage_file_open(file_, path, FSAM_READ, FSOM_OPEN_EXISTING | FSOM_NONBLOCKING)) {
        DAXO_LOG_E(kTag, "Failed to open file: %s", path);
    } else if (!fill(ring_)) {
        DAXO_LOG_E(kTag, "Failed to load file data: %s", path);
    } else {
        playing_ = true;
        daxo_hal_sai_start();
        return true;
    }
    storage_file_close(file_);
    return false;
}

void Player::on_output_event(DaxoHalSaiEvent event) {
    played_halves_ |= 1u << event;
    half_played_.raise();
}

void Player::refill() {
    const unsigned halves = played_halves_.exchange(0);
    if (halves == 0) return;
    if (draining_) return finish();

    std::span<int16_t> due = ring_;
    if (halves == kFirstHalf) {
        due = due.first(kHalfSamples);
    } else if (halves == kSecondHalf) {
        due = due.last(kHalfSamples);
    } else {
        DAXO_LOG_W(kTag, "Possible SAI underrun");
    }
    // The other half has only just begun to play, so even a finished sound goes on for one more.
    draining_ = !fill(due);
}

/// Pads with silence. False when the sound had nothing left.
bool Player::fill(std::span<int16_t> samples) {
    const size_t bytes = envelope_.has_faded_out()
                             ? 0
                             : storage_file_read(file_, samples.data(), samples.size_bytes());
    const size_t count = bytes / sizeof(int16_t);
    envelope_.apply(samples.first(count), volume);
    std::ranges::fill(samples.subspan(count), 0);
    return bytes != 0;
}

void Player::finish() {
    daxo_hal_sai_stop();
    played_halves_ = 0;  // A late report must not count for the next sound.
    playing_ = false;
    storage_file_close(file_);
    on_end_();
}

}  // namespace audio
