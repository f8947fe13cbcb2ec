#include "applications/settings/sound_settings/volume_model.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "applications/services/audio/audio.h"
#include "lib/daxo/channel.h"
#include "lib/daxo/record.h"

namespace {

constexpr uint8_t kStepPercent = 5;

}  // namespace

struct VolumeModel {
    void on_audio(const AudioEvent& event) {
        if (event == AudioEventVolumeUpdate) callback(context);
    }

    daxo::Record<Audio> audio{RECORD_AUDIO};
    VolumeModelCallback callback = nullptr;
    void* context = nullptr;
    std::optional<daxo::Subscription<AudioEvent>> subscription;
};

uint8_t volume_model_percent(float volume) {
    const long hundredths = std::lround(std::clamp(volume, 0.0f, 1.0f) * 100);
    return uint8_t((hundredths + kStepPercent - 1) / kStepPercent * kStepPercent);
}

VolumeModel* volume_model_alloc() {
    return new VolumeModel;
}

void volume_model_free(VolumeModel* model) {
    daxo_check(model);
    delete model;
}

uint8_t volume_model_get(VolumeModel* model) {
    daxo_check(model);
    return volume_model_percent(audio_get_volume(model->audio));
}

void volume_model_set(VolumeModel* model, uint8_t percent) {
    daxo_check(model && percent <= 100);
    audio_set_volume(model->audio, percent / 100.0f);
}

void volume_model_format(VolumeModel* model, DaxoString* text) {
    daxo_check(text);
    daxo_string_printf(text, "%hhu%%", volume_model_get(model));
}

void volume_model_set_callback(VolumeModel* model, VolumeModelCallback callback, void* context) {
    daxo_check(model);
    model->subscription.reset();
    model->callback = callback;
    model->context = context;
    if (callback) {
        model->subscription.emplace(audio_get_pubsub(model->audio),
                                    daxo::bind<&VolumeModel::on_audio>(model));
    }
}
