// The volume, on a slider on both displays, with a short sound after each step.
#include <atomic>

#include "applications/services/audio/audio.h"
#include "applications/services/gui/modules/slider_view.h"
#include "applications/settings/sound_settings/volume_model.h"
#include "lib/settings_helpers/settings_shell.h"

namespace {

constexpr char kAppId[] = "sound_settings";
constexpr char kFeedbackSound[] = "/ext/apps_assets/shared/sounds/volume_change.snd";

enum SceneEvent : uint32_t {
    SceneEventVolumeChanged = 1,
    SceneEventBackPressed,
    SceneEventVolumeChangedExternally,
};

struct LevelImage {
    int32_t level;
    const char* paths[GuiDisplayIdMax];
};

constexpr LevelImage kLevelImages[] = {
    {100,
     {"/ext/apps_assets/sound_settings/images/speaker_front_100_8x8.image",
      "/ext/apps_assets/sound_settings/images/speaker_back_100_11x11.image"}},
    {1,
     {"/ext/apps_assets/sound_settings/images/speaker_front_50_8x8.image",
      "/ext/apps_assets/sound_settings/images/speaker_back_50_11x11.image"}},
    {0,
     {"/ext/apps_assets/sound_settings/images/speaker_front_mute_8x8.image",
      "/ext/apps_assets/sound_settings/images/speaker_back_mute_11x11.image"}},
};

constexpr Color kGradientStart{.b = 0x24, .g = 0x42, .r = 0x10, .a = 0xFF};
constexpr Color kGradientEnd{.b = 0x4A, .g = 0xA3, .r = 0x16, .a = 0xFF};

struct SoundSettings;

struct MainScene {
    void on_enter();
    bool on_event(uint32_t event);
    bool on_back();
    void on_exit();

    SoundSettings& app;
    SliderView* sliders[GuiDisplayIdMax] = {};
    std::atomic<uint8_t> volume = 0;  ///< The sliders' last value; written on the GUI thread.
    /// Set with `volume` by a step, cleared once this thread has stored it: until then the audio
    /// service's news is of an earlier step, and must not take the place of this one.
    std::atomic<bool> is_step_unstored = false;

private:
    static void on_slider(int32_t value, void* scene);
    static void on_volume_update(void* scene);
};

extern const Scene main_scene;
constexpr SceneArray kScenes[] = {&main_scene};
constexpr settings::ShellLayout kLayout{.scenes = kScenes,
                                        .header_text = "SETTINGS",
                                        .location = "SOUND",
                                        .event_limit = 8,
                                        .tag = "SoundSettings"};

struct SoundSettings : settings::Shell {
    SoundSettings() : Shell(kLayout, this) {}

    daxo::Record<Audio> audio{RECORD_AUDIO};
    daxo::Owned<VolumeModel, volume_model_free> model{volume_model_alloc()};
};

constexpr settings::KeyBinding kLeaveKeys[] = {{InputKeyOk, SceneEventBackPressed},
                                               {InputKeyStart, SceneEventBackPressed}};

void MainScene::on_enter() {
    volume = volume_model_get(app.model);
    {
        const auto lock = app.lock();
        app.bind_keys(kLeaveKeys);
        for (const GuiDisplayId display : kGuiDisplays) {
            SliderView* slider = sliders[display] = slider_view_alloc(app.window(display));
            slider_view_set_range(slider, 0, 100);
            slider_view_set_step(slider, 5);
            slider_view_set_value(slider, volume);
            slider_view_set_suffix(slider, "%");
            for (const LevelImage& image : kLevelImages) {
                slider_view_add_level_image(slider, image.level, image.paths[display]);
            }
        }
        slider_view_set_bar_gradient(sliders[GuiDisplayIdFront], kGradientStart, kGradientEnd);
        slider_view_set_callback(sliders[GuiDisplayIdFront], on_slider, this);
    }
    volume_model_set_callback(app.model, on_volume_update, this);
}

void MainScene::on_slider(int32_t value, void* scene) {
    auto* self = static_cast<MainScene*>(scene);
    self->volume = uint8_t(value);
    self->is_step_unstored = true;
    self->app.send(SceneEventVolumeChanged);
}

void MainScene::on_volume_update(void* scene) {
    static_cast<MainScene*>(scene)->app.send(SceneEventVolumeChangedExternally);
}

bool MainScene::on_event(uint32_t event) {
    switch (event) {
    case SceneEventVolumeChanged:
        // The newest step, which may have come after this event was sent.
        is_step_unstored = false;
        volume_model_set(app.model, volume);
        audio_play_file(app.audio, kFeedbackSound);
        return true;
    case SceneEventBackPressed: app.back(); return true;
    case SceneEventVolumeChangedExternally: {
        const uint8_t now = volume_model_get(app.model);
        // Under the lock that the steps are taken under, so that none comes in between.
        const auto lock = app.lock();
        if (is_step_unstored || now == volume) return true;  // Of a step made here.
        volume = now;
        for (SliderView* slider : sliders) slider_view_set_value(slider, now);
        return true;
    }
    default: return false;
    }
}

bool MainScene::on_back() {
    app.leave(kAppId);
    return false;
}

void MainScene::on_exit() {
    volume_model_set_callback(app.model, nullptr, nullptr);
    const auto lock = app.lock();
    for (SliderView*& slider : sliders) slider_view_free(std::exchange(slider, nullptr));
}

constinit const Scene main_scene = settings::scene<MainScene, SoundSettings>();

void describe(SettingsAppDescriptor* descriptor) {
    settings_app_descriptor_set(
        descriptor, "Sound", "/ext/apps_assets/sound_settings/images/speaker_front_8x8.image",
        "/ext/apps_assets/sound_settings/images/speaker_back_100_11x11.image");
    const daxo::Owned<VolumeModel, volume_model_free> model{volume_model_alloc()};
    volume_model_format(model, descriptor->menu_extra);
}

}  // namespace

int32_t sound_settings_entry(void* arg) {
    return settings::entry<SoundSettings, describe>(arg);
}
