/// The focus app's shell, as its scenes see it: the windows, the way between scenes, and the
/// services. For the app's thread, and without the UI lock, unless a comment says otherwise.
#pragma once

#include <span>

#include "applications/main/vesk/api/vesk_api.h"
#include "applications/main/vesk/events.h"
#include "applications/main/vesk/themes/vesk_theme.h"
#include "applications/main/vesk/transitions.h"
#include "applications/services/audio/audio.h"
#include "applications/services/front_display/front_display.h"
#include "applications/services/gui/modules/mirror_card.h"
#include "applications/services/gui/scene_app.h"
#include "applications/services/loader/loader.h"
#include "applications/system/updater/updater.h"

enum VeskAppSceneId : uint32_t {
    VeskAppSceneIdStart,
    VeskAppSceneIdOverview,
    VeskAppSceneIdTimer,
    VeskAppSceneIdNext,
    VeskAppSceneIdProgress,
    VeskAppSceneIdEnding,
    VeskAppSceneIdFinish,
    VeskAppSceneIdSetup,
    VeskAppSceneIdSetupTimer,
    VeskAppSceneIdSetupTheme,
    VeskAppSceneIdSetupSmartHome,
    VeskAppSceneIdShowTimer,
    VeskAppSceneIdMax,
};

enum VeskAppRunMode : uint8_t {
    VeskAppRunModeNormal,
    VeskAppRunModeTimer,  ///< Started for a run: there is no start scene, and the app ends with it.
};

enum VeskAppPresetId : uint8_t { VeskAppPresetIdVesk, VeskAppPresetIdCustom };

/// What differs between the two positions of the switch that start the app.
struct VeskAppGlobalPreset {
    const char* header_img_path;
    const char* start_anim_path;
    VeskTimerProfileId timer_profile_id;
};

namespace vesk {

using KeyBinding = gui::KeyBinding;

inline constexpr KeyBinding kStartKey[] = {{InputKeyStart, VeskCustomEventStartShortPressed}};

/// The app on the GUI's scene app, whose loop its record's requests share. Its custom events carry
/// what came with them from the timer (`send_with`, `event_value<VeskEventValue>`), and keep their
/// order with Back.
class App final : public gui::SceneApp, public VeskApp {
public:
    explicit App(std::string_view args);
    ~App();

    void run();

    // Scenes

    using SceneApp::open;
    void open(VeskAppSceneId scene, VeskTransitionType transition);

    /// Goes back to the start scene; without one, the app ends. This leaves the timer alone.
    void return_to_start(VeskTransitionType transition);

    /// The same, after ending the run.
    void stop_run();

    /// Empties both windows, and forgets the keys, the events and the delayed call of the scene.
    void clear_scene();

    /// Covers the front display with its last frame, until `start_transition` shows what is new.
    void prepare_transition(VeskTransitionType type);
    void start_transition();

    // The displays

    // What the back shows: menus below the navigation bar, or else the card with the mirror.
    void show_menu_column();
    void show_timer_card();

    MirrorCard* timer_card() const { return timer_card_; }
    Widget* transition_overlay() const { return transition_overlay_get_base(transition_overlay_); }

    /// While a run is active, no remote drawing gets in front of it.
    void set_priority(bool is_active);

    /// Only "Show work phase only" lets the display go dark.
    void set_front_display_blanking(bool is_blanked);

    void play_sound(const char* path) { audio_play_file(audio_, path); }

    // The timer

    const VeskAppGlobalPreset& global_preset() const { return global_preset_; }
    VeskTimerPreset timer_preset() const;
    void set_timer_preset(const VeskTimerPreset& preset);
    VeskTimerRunInfo run_info() const;

    /// Takes the configuration of a run, and reads its theme.
    void set_config(const VeskAppConfig& config);
    const VeskTheme* theme() const { return theme_; }

    VeskTimer* timer() const { return timer_; }
    Updater* updater() const { return updater_; }

    /// From the timer's request to be shown until the timer scene is left again.
    bool show_timer_requested = false;

private:
    void build_windows();
    void end_without_stop();

    void on_set_config(const VeskAppConfig& config) override;
    void on_show_timer() override;
    void on_request_exit() override;

    const VeskAppRunMode run_mode_;
    const VeskAppGlobalPreset& global_preset_;

    daxo::Record<VeskTimer> timer_{RECORD_VESK_TIMER};
    daxo::Record<FrontDisplaySrv> front_display_{RECORD_FRONT_DISPLAY};
    daxo::Record<Audio> audio_{RECORD_AUDIO};
    daxo::Record<Updater> updater_{RECORD_UPDATER};
    daxo::Record<Loader> loader_{RECORD_LOADER};

    TransitionOverlay* transition_overlay_ = nullptr;
    MirrorCard* timer_card_ = nullptr;

    OwnedVeskTheme theme_{vesk_theme_alloc_default()};
    bool is_show_work_only_enabled_ = false;
    bool stops_timer_on_exit_ = true;
};

}  // namespace vesk
