#include "applications/system/update_ui/update_ui.h"

namespace {

constexpr auto& kTag = kUpdateUiTag;
constexpr Color kWindowColor = color_hex_to_rgb(0x000000);

// By `UpdateUiSceneIdx`.
constexpr SceneArray kScenes[] = {&update_ui_download_scene, &update_ui_prepare_scene,
                                  &update_ui_failure_scene};

}  // namespace

UpdateUi::UpdateUi(DaxoSemaphore* exit, UpdateUiSceneIdx scene)
    : scene_manager(scene_manager_alloc(kScenes, std::size(kScenes), this)), exit_(exit) {
    {
        const GuiLock lock{gui};
        gui_layer_add_input_callback(gui_get_layer(gui, GuiLayerIdSystem),
                                     daxo::thunk<&UpdateUi::on_key>, this);
        for (const GuiDisplayId display : kGuiDisplays) {
            windows_[display] = widget_alloc(gui_get_root(gui, GuiLayerIdSystem, display));
            widget_set_background_color(windows_[display], kWindowColor);
        }
    }
    daxo_event_loop_subscribe_semaphore(event_loop, exit_, DaxoEventLoopEventIn,
                                        daxo::thunk<&UpdateUi::on_exit>, this);
    // A token given to make an older thread leave is no concern of this one.
    daxo_semaphore_acquire(exit_, 0);
    scene_manager_next_scene(scene_manager, scene);
}

UpdateUi::~UpdateUi() {
    scene_manager_free(scene_manager);
    daxo_event_loop_unsubscribe(event_loop, reinterpret_cast<DaxoEventLoopObject*>(exit_));
    const GuiLock lock{gui};
    gui_layer_remove_input_callback(gui_get_layer(gui, GuiLayerIdSystem),
                                    daxo::thunk<&UpdateUi::on_key>);
    for (Widget* window : windows_) widget_free(window);
}

void UpdateUi::fire_event(uint32_t event) {
    // Never waits: this runs on the publisher's thread, under the state's lock.
    if (!event_queue.put(event, 0ms)) DAXO_LOG_E(kTag, "Failed to put an item into event queue.");
}

void UpdateUi::show_failure(const char* front, const char* back_primary, const char* back_detail) {
    daxo_string_set_str(failure_preset.front_text, front);
    daxo_string_set_str(failure_preset.back_primary_text, back_primary);
    daxo_string_set_str(failure_preset.back_detail_text, back_detail);
    scene_manager_replace_current_scene(scene_manager, UpdateUiSceneIdxFailure);
}

// On the GUI thread, under the UI lock: copies and consumes every key, so no app sees one.
bool UpdateUi::on_key(const InputEvent* event) {
    if (!input_queue.put(*event, 0ms)) DAXO_LOG_E(kTag, "Failed to put an item into input queue.");
    return true;
}

void UpdateUi::on_input(const InputEvent& event) {
    if (event.key != InputKeyBack || event.type != InputTypeShort) return;
    if (!scene_manager_handle_back_event(scene_manager)) close();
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
