#include "applications/system/update_ui/update_ui.h"

namespace {

constexpr auto& kTag = kUpdateUiTag;
constexpr Color kWindowColor = color_hex_to_rgb(0x000000);

// By `UpdateUiSceneIdx`.
constexpr SceneArray kScenes[] = {&update_ui_download_scene, &update_ui_prepare_scene,
                                  &update_ui_failure_scene};

// Every key is the screens' while they show, so that no app sees one.
constexpr gui::SceneAppLayout kLayout{
    .scenes = kScenes,
    .layer = GuiLayerIdSystem,
    .window_color = kWindowColor,
    .takes_every_key = true,
    .takes_signals = false,
    .queues = gui::bounded_queues(gui::kDroppedInput),
    .tag = kTag,
};

}  // namespace

UpdateUi::UpdateUi(DaxoSemaphore* exit, UpdateUiSceneIdx scene)
    : SceneApp(kLayout, this), first_scene_(scene), exit_(exit) {
    set_back_handler(daxo::bind<&UpdateUi::close>(this));
    daxo_event_loop_subscribe_semaphore(loop(), exit_, DaxoEventLoopEventIn,
                                        daxo::thunk<&UpdateUi::on_exit>, this);
    // A token given to make an older thread leave is no concern of this one.
    daxo_semaphore_acquire(exit_, 0);
}

UpdateUi::~UpdateUi() {
    daxo_event_loop_unsubscribe(loop(), reinterpret_cast<DaxoEventLoopObject*>(exit_));
}

void UpdateUi::show_failure(const char* front, const char* back_primary, const char* back_detail) {
    daxo_string_set_str(failure_preset.front_text, front);
    daxo_string_set_str(failure_preset.back_primary_text, back_primary);
    daxo_string_set_str(failure_preset.back_detail_text, back_detail);
    replace(UpdateUiSceneIdxFailure);
}

void UpdateUi::on_exit(DaxoEventLoopObject*) {
    daxo_semaphore_acquire(exit_, 0);
    close();
}

namespace update_ui {

bool is_failure(UpdaterStatus status) {
    return status != UpdaterStatusOk && status != UpdaterStatusVesk &&
           status != UpdaterStatusDownloadAbort;
}

Widget* scene_root(UpdateUi& ui, GuiDisplayId display) {
    return widget_alloc(ui.window(display));
}

}  // namespace update_ui
