/// The update progress screens: a short-lived thread "UpdateUi" that shows a session's download,
/// its preparation and a failure on the System layer of both displays, and takes every key while
/// it does. Private to this folder; the start-up hook spawns it.
#pragma once

#include "applications/services/gui/scene_app.h"
#include "applications/system/updater/updater.h"
#include "lib/daxo/daxo.h"

inline constexpr char kUpdateUiTag[] = "UpdateUi";

enum UpdateUiSceneIdx : uint32_t {
    UpdateUiSceneIdxDownload,
    UpdateUiSceneIdxPrepare,
    UpdateUiSceneIdxFailure,
};

/// Scene event 0 of the download and prepare scenes: the progress state changed.
inline constexpr uint32_t kUpdateUiEventUpdateStateChange = 0;

/// What the failure scene shows, set before it opens.
struct UpdateUiFailurePreset {
    daxo::String front_text;
    daxo::String back_primary_text;
    daxo::String back_detail_text;
};

/// The screens on the GUI's scene app, over everything on both displays. Their events outlive
/// the scene; Back out of the last scene ends them.
class UpdateUi : public gui::SceneApp {
public:
    /// `exit` is the hook's: a token makes the thread leave. `scene` is the one that `run` opens.
    UpdateUi(DaxoSemaphore* exit, UpdateUiSceneIdx scene);
    ~UpdateUi();

    void run() { SceneApp::run({&first_scene_, 1}); }

    // For the scenes, on this thread.
    void fire_event(uint32_t event) { send_app(event); }
    void show_failure(const char* front, const char* back_primary, const char* back_detail);
    void close() { stop(); }
    Gui* gui_handle() const { return gui(); }
    Updater* updater_handle() const { return updater; }
    UpdaterUpdateState state() const {
        return daxo::read_state<UpdaterUpdateState>(updater_get_update_state(updater));
    }
    const UpdateUiFailurePreset& failure() const { return failure_preset; }

private:
    void on_exit(DaxoEventLoopObject*);

    daxo::Record<Updater> updater{RECORD_UPDATER};
    UpdateUiFailurePreset failure_preset;
    const uint32_t first_scene_;
    DaxoSemaphore* exit_;
};

/// The scenes' common parts.
namespace update_ui {

inline constexpr char kFont5[] = "/ext/apps_assets/shared/fonts/vesk_regular_5.font";
inline constexpr char kFont7[] = "/ext/apps_assets/shared/fonts/vesk_regular_7.font";
inline constexpr char kFont9[] = "/ext/apps_assets/shared/fonts/vesk_regular_9.font";
inline constexpr Color kHintColor = color_hex_to_rgb(0x888888);

/// Tells the scene's thread of every change of the progress state.
class StateWatch : daxo::Pinned {
public:
    explicit StateWatch(UpdateUi& ui)
        : ui_(ui),
          subscription_(updater_get_update_state(ui.updater_handle()),
                        daxo::bind<&StateWatch::on_change>(this)) {}

private:
    void on_change() { ui_.fire_event(kUpdateUiEventUpdateStateChange); }

    UpdateUi& ui_;
    daxo::Subscription<UpdaterUpdateState> subscription_;
};

/// A status that ends the screens through the failure scene.
bool is_failure(UpdaterStatus status);

/// A widget that fills the window on `display` and is freed with the scene.
Widget* scene_root(UpdateUi& ui, GuiDisplayId display);

}  // namespace update_ui

extern const Scene update_ui_download_scene;
extern const Scene update_ui_prepare_scene;
extern const Scene update_ui_failure_scene;
