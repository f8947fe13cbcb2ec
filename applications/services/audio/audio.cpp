#include "applications/services/audio/audio.h"

#include <string>

#include "applications/services/audio/amplifier.h"
#include "applications/services/audio/player.h"
#include "lib/toolbox/json_config.h"

namespace {

constexpr char kVolumePath[] = "/data/audio.json";
constexpr char kVolumeKey[] = "volume";
constexpr float kDefaultVolume = 1.0f;
constexpr uint32_t kQueueSize = 8;

bool is_volume(float volume) {
    return volume >= 0.0f && volume <= 1.0f;
}

float load_volume() {
    float volume = kDefaultVolume;
    json_config_read_single_number(kVolumePath, kVolumeKey, &volume, &kDefaultVolume);
    return is_volume(volume) ? volume : kDefaultVolume;
}

}  // namespace

/// The methods run on the audio thread, by way of `requests`.
struct Audio {
    Audio() { player_.volume = load_volume(); }

    bool play(const char* path) {
        queued_path_ = path;
        if (player_.is_playing()) {
            player_.fade_out();
            return true;
        }
        amplifier_.demand();
        return amplifier_.is_warming_up() || start_queued();
    }

    bool stop() {
        queued_path_.clear();
        if (player_.is_playing()) {
            player_.fade_out();
            return true;
        }
        if (!amplifier_.is_warming_up()) return false;
        amplifier_.dismiss();
        events.publish(AudioEventPlayEnd);
        return true;
    }

    void set_volume(float volume) {
        player_.volume = volume;
        json_config_write_single_number(kVolumePath, kVolumeKey, volume);
        events.publish(AudioEventVolumeUpdate);
    }

    float volume() const { return player_.volume; }

    daxo::EventLoop loop;
    daxo::Requests requests{loop, kQueueSize};
    daxo::Channel<AudioEvent> events;

private:
    bool start_queued() {
        const bool started = !queued_path_.empty() && player_.start(queued_path_.c_str());
        queued_path_.clear();
        if (!started) amplifier_.dismiss();
        return started;
    }

    void on_amplifier_warm() { start_queued(); }

    void on_sound_end() {
        events.publish(AudioEventPlayEnd);
        start_queued();
    }

    std::string queued_path_;
    audio::Amplifier amplifier_{loop, daxo::bind<&Audio::on_amplifier_warm>(this)};
    audio::Player player_{loop, daxo::bind<&Audio::on_sound_end>(this)};
};

bool audio_play_file(Audio* instance, const char* file_name) {
    daxo_check(instance && file_name);
    return instance->requests.call([&] { return instance->play(file_name); });
}

bool audio_stop(Audio* instance) {
    daxo_check(instance);
    return instance->requests.call([&] { return instance->stop(); });
}

void audio_set_volume(Audio* instance, float volume) {
    daxo_check(instance && is_volume(volume));
    const float rounded = std::round(volume * 100.0f) / 100.0f;
    instance->requests.post([=] { instance->set_volume(rounded); });
}

float audio_get_volume(Audio* instance) {
    daxo_check(instance);
    return instance->requests.call([&] { return instance->volume(); });
}

DaxoPubSub* audio_get_pubsub(Audio* instance) {
    daxo_check(instance);
    return instance->events.handle();
}

int32_t audio_srv(void*) {
    auto* instance = new Audio;
    daxo_record_create(RECORD_AUDIO, instance);
    instance->loop.run();
    return 0;
}
