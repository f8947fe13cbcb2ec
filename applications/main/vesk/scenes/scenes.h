/// The app's scenes, one to a file, and how they follow each other:
///
///     Start -> Overview -> Timer -> Progress -> Next -> back to Timer
///       |      (intervals)   +----> Ending ---> Finish -> back to Start
///       |                    +----------------> Finish
///       +----> Setup -> SetupTimer, SetupTheme, SetupSmartHome
///
/// ShowTimer leads from any of them to Timer, for a run that begins outside the app.
#pragma once

#include "applications/main/vesk/app.h"

namespace vesk {

extern const Scene start_scene, overview_scene, timer_scene, show_timer_scene;
extern const Scene progress_scene, next_scene, ending_scene, finish_scene;
extern const Scene setup_scene, setup_timer_scene, setup_theme_scene, setup_smart_home_scene;

inline constexpr uint32_t kMsPerMinute = 60'000;

/// Makes a `Scene` of a struct that begins with `App& app` and has
///
///     void on_enter();
///     void on_event(uint32_t event);  // Optional.
///     bool on_back();                 // True to stay, or after going elsewhere.
///     void on_exit();                 // Optional. `App::clear_scene` follows, and frees the
///     widgets.
template <typename T>
consteval Scene app_scene() {
    struct Adapter {
        void on_enter() { scene.on_enter(); }

        bool on_event(const SceneManagerEvent& event) {
            if (event.type == SceneManagerEventTypeBack) return scene.on_back();
            if constexpr (requires { &T::on_event; }) scene.on_event(event.event);
            return true;
        }

        void on_exit() {
            if constexpr (requires { &T::on_exit; }) scene.on_exit();
            app.clear_scene();
        }

        App& app;
        T scene{app};
    };
    return scene_class<Adapter, App>();
}

/// Whether there is an interval run to draw. A peer may have replaced it a moment ago.
inline bool has_intervals(const VeskTimerConfig& config) {
    return config.mode == VeskTimerModeInterval && config.interval.cycles_count > 0;
}

}  // namespace vesk
