// Automatic brightness, or a manual level, while the status lights shine white to be judged by.
#include <atomic>

#include "applications/services/gui/modules/var_item_list.h"
#include "applications/services/status_lights/status_lights.h"
#include "applications/settings/brightness_settings/brightness_model.h"
#include "lib/settings_helpers/settings_shell.h"

namespace {

// Shows the mode and level rows on each display and keeps them in step with the brightness model.
// A change by the user goes from a GUI callback into the scene's atomics, and an event then has
// the app's thread store it in the model. News from the model comes the other way: on_state
// compares it with the atomics and, if it differs, sends an event that makes refresh read the
// model again. The rows are touched under the UI lock, and the model callback is registered after
// they exist and removed before they are freed.
constexpr char kAppId[] = "brightness_settings";
constexpr Color kWhite{.b = 0xFF, .g = 0xFF, .r = 0xFF, .a = 0xFF};
constexpr uint8_t kLevelStep = 5;

enum SceneEvent : uint32_t {
    SceneEventModeChanged = 1,
    SceneEventBrightnessChanged,
    SceneEventDataChangedExternally,
};

struct BrightnessSettings;

struct MainScene {
    struct Lists {
        VarItemList* list = nullptr;
        VarItem* mode = nullptr;
        VarItem* level = nullptr;
    };

    void on_enter();
    bool on_event(uint32_t event);
    bool on_back();
    void on_exit();

    BrightnessSettings& app;
    Lists lists[GuiDisplayIdMax];
    // Atomic because on_mode writes it on the GUI thread, on_event and refresh use it on the app's
    // thread, and on_state reads it on whichever thread changed the model. brightness is shared in
    // the same way.
    std::atomic<BrightnessMode> mode = BrightnessModeManual;
    std::atomic<uint8_t> brightness = 0;
    /// Set with the two above on the GUI thread, cleared once this thread has stored them: until
    /// then the service's news is of an earlier change, and must not take the place of this one.
    std::atomic<bool> is_change_unstored = false;

private:
    /// Under the UI lock.
    void show_level(bool is_visible);
    void refresh();

    static void on_mode(VarItem* item, void* scene);
    static void on_level(VarItem* item, void* scene);
    static void on_state(BrightnessMode mode, uint8_t level, void* scene);
};

// Declared ahead because kScenes needs its address, while its definition needs MainScene and
// BrightnessSettings to be complete.
extern const Scene main_scene;
constexpr SceneArray kScenes[] = {&main_scene};
constexpr settings::ShellLayout kLayout{.scenes = kScenes,
                                        .header_text = "SETTINGS",
                                        .location = "BRIGHTNESS",
                                        .tag = "BrightnessSettings"};

struct BrightnessSettings : settings::Shell {
    BrightnessSettings() : Shell(kLayout, this) {}

    daxo::Record<StatusLights> status_lights{RECORD_STATUS_LIGHTS};
    daxo::Owned<BrightnessModel, brightness_model_free> model{brightness_model_alloc()};
};

void MainScene::on_enter() {
    mode = brightness_model_get_mode(app.model);
    brightness = brightness_model_get(app.model);
    // The selector's value is the index into this array and is cast straight to BrightnessMode in
    // on_mode, so the order here must follow the enum's values.
    const char* const names[] = {brightness_model_mode_name(BrightnessModeManual),
                                 brightness_model_mode_name(BrightnessModeAuto)};
    {
        const auto lock = app.lock();
        for (const GuiDisplayId display : kGuiDisplays) {
            // Only the front list gets callbacks, so a change is reported by one list and not once
            // for each display.
            const bool is_front = display == GuiDisplayIdFront;
            Lists& one = lists[display];
            one.list = var_item_list_alloc(app.window(display));
            one.mode =
                var_item_list_add_selector(one.list, "Mode", nullptr, names, std::size(names),
                                           is_front ? on_mode : nullptr, this);
            one.level = var_item_list_add_spinbox(one.list, "Level", "%", 0, 100, kLevelStep,
                                                  is_front ? on_level : nullptr, this);
            var_item_set_value(one.mode, mode);
            var_item_set_value(one.level, brightness);
            widget_set_scrollbar_enabled(var_item_list_get_base(one.list), true);
        }
        show_level(mode == BrightnessModeManual);
    }
    status_lights_run_preset(app.status_lights, StatusLightsPresetStaticColor, kWhite);
    // Registered last, since on_state compares against mode and brightness, which must hold the
    // model's values by then.
    brightness_model_set_callback(app.model, on_state, this);
}

void MainScene::show_level(bool is_visible) {
    for (const Lists& one : lists) widget_set_visible(var_item_get_base(one.level), is_visible);
}

/// On the GUI thread, under the UI lock.
void MainScene::on_mode(VarItem* item, void* scene) {
    auto* self = static_cast<MainScene*>(scene);
    self->mode = BrightnessMode(var_item_get_value(item));
    // Set before the event is sent, so that a refresh that runs ahead of the event finds the flag
    // and leaves the new value alone.
    self->is_change_unstored = true;
    self->show_level(self->mode == BrightnessModeManual);
    self->app.send(SceneEventModeChanged);
}

void MainScene::on_level(VarItem* item, void* scene) {
    auto* self = static_cast<MainScene*>(scene);
    self->brightness = uint8_t(var_item_get_value(item));
    self->is_change_unstored = true;
    self->app.send(SceneEventBrightnessChanged);
}

/// On the thread that changed the state.
void MainScene::on_state(BrightnessMode mode, uint8_t level, void* scene) {
    auto* self = static_cast<MainScene*>(scene);
    // Storing our own change brings the same pair back and ends here: after 45 is stored in manual
    // mode, the news is manual and 45, and no event is sent. A change to 60 made elsewhere differs
    // and leads to refresh.
    if (mode != self->mode || level != self->brightness) {
        self->app.send(SceneEventDataChangedExternally);
    }
}

bool MainScene::on_event(uint32_t event) {
    switch (event) {
    case SceneEventModeChanged:
        // Cleared before the values are read. A change that comes in after this sets the flag
        // again and queues its own event; clearing it after the store would wipe out that newer
        // mark.
        is_change_unstored = false;
        if (mode == BrightnessModeAuto) {
            brightness_model_set_auto_mode(app.model);
        } else {
            // Manual mode is entered by storing a level, so the one last known here is stored
            // again.
            brightness_model_set(app.model, brightness);
        }
        return true;
    case SceneEventBrightnessChanged:
        is_change_unstored = false;
        brightness_model_set(app.model, brightness);
        return true;
    case SceneEventDataChangedExternally: refresh(); return true;
    default: return false;
    }
}

void MainScene::refresh() {
    const BrightnessMode now_mode = brightness_model_get_mode(app.model);
    const uint8_t now_brightness = brightness_model_get(app.model);
    // Under the lock that the changes are made under, so that none comes in between.
    const auto lock = app.lock();
    // The user's change still has its event in the queue, and on_event will store it; the values
    // read above are older and are dropped.
    if (is_change_unstored) return;
    mode = now_mode;
    brightness = now_brightness;
    for (const Lists& one : lists) {
        var_item_set_value(one.mode, mode);
        // The level row is about to be hidden, so editing or focus is first moved to the mode row
        // in each list.
        if (mode == BrightnessModeAuto) {
            // A level that is being edited has nothing left to edit.
            if (var_item_list_exit_edit_mode(one.list, false)) {
                var_item_list_enter_edit_mode(one.list, one.mode);
            } else {
                var_item_focus(one.mode);
            }
        } else {
            var_item_set_value(one.level, brightness);
        }
    }
    show_level(mode == BrightnessModeManual);
}

bool MainScene::on_back() {
    app.leave(kAppId);
    return false;
}

void MainScene::on_exit() {
    // Comes before the lists are freed, so that the model is no longer given a scene whose rows
    // are going away.
    brightness_model_set_callback(app.model, nullptr, nullptr);
    {
        const auto lock = app.lock();
        // The exchange empties the whole entry, so the row pointers are forgotten together with
        // the list they came from.
        for (Lists& one : lists) var_item_list_free(std::exchange(one, {}).list);
    }
    status_lights_run_preset(app.status_lights, StatusLightsPresetOff, kWhite);
}

constinit const Scene main_scene = settings::scene<MainScene, BrightnessSettings>();

void describe(SettingsAppDescriptor* descriptor) {
    settings_app_descriptor_set(descriptor, "Brightness",
                                "/ext/apps_assets/brightness_settings/images/sun_front_8x8.image",
                                "/ext/apps_assets/brightness_settings/images/sun_back_11x11.image");
    // No app object is used here, so a model is allocated just to format the menu text and is
    // freed on return.
    const daxo::Owned<BrightnessModel, brightness_model_free> model{brightness_model_alloc()};
    brightness_model_format(model, descriptor->menu_extra);
}

}  // namespace

int32_t brightness_settings_entry(void* arg) {
    return settings::entry<BrightnessSettings, describe>(arg);
}
