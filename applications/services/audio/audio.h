/// Plays one sound file at a time: raw signed 16-bit little-endian mono samples at 44.1 kHz.
///
/// Any thread may call these, and one thread's calls take effect in order.
#pragma once

#include <cstdint>

struct Audio;
struct DaxoPubSub;

inline constexpr char RECORD_AUDIO[] = "audio";

enum AudioEvent : uint8_t {
    AudioEventVolumeUpdate,
    /// A sound ended or was stopped, or a waiting one was cancelled. Not sent for a file that could
    /// not be played.
    AudioEventPlayEnd,
};

/// Starts the file: at once, after the playing sound has faded out, or after the amplifier's
/// warm-up. It replaces a file that is still waiting. False only when it was to start at once and
/// could not be read, as while it is being written; a later failure is just logged. The audio
/// thread opens the file, so "/data" and "/assets" do not name the caller's folders.
bool audio_play_file(Audio* instance, const char* file_name);

/// Fades the playing sound out and forgets a waiting one. False when there was neither.
bool audio_stop(Audio* instance);

/// From 0.0 to 1.0; anything else stops the system. It is rounded to hundredths and kept across
/// restarts. Does not wait for the change.
void audio_set_volume(Audio* instance, float volume);
float audio_get_volume(Audio* instance);

/// Carries `AudioEvent`. Subscribers run on the audio thread and only post.
DaxoPubSub* audio_get_pubsub(Audio* instance);
