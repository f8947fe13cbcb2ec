// The carousel of themes. Back chooses the one that is shown, as Ok does.
#include <cstdio>

#include "applications/main/vesk/scenes/scenes.h"
#include "applications/main/vesk/themes/theme_picker_model.h"
#include "applications/main/vesk/widgets/theme_picker.h"
#include "applications/services/gui/modules/display_mirror.h"
#include "applications/services/storage/storage.h"

namespace vesk {

namespace {

using OwnedModel = daxo::Owned<ThemePickerModel, theme_picker_model_free>;

// Gathers the default theme and those in the themes folder, using one theme object for every read.
// If the folder cannot be opened, the list still holds the default.
OwnedModel find_themes() {
    OwnedModel model{theme_picker_model_alloc()};
    const OwnedVeskTheme theme{vesk_theme_alloc_default()};
    theme_picker_model_add_item(model, theme);

    const daxo::Record<Storage> storage{RECORD_STORAGE};
    const OwnedFile folder{storage};
    if (storage_dir_open(folder, kVeskThemesFolder)) {
        char name[kVeskThemeNameLength + 1];
        // A menu's event has no room for more indices.
        while (theme_picker_model_get_item_count(model) < VeskCustomEventIndexMax &&
               storage_dir_read(folder, nullptr, name, sizeof name)) {
            // Files that cannot be read are passed over. The default is in the list already and
            // would otherwise appear twice.
            if (vesk_theme_read(theme, name) && !vesk_theme_is_default(theme)) {
                theme_picker_model_add_item(model, theme);
            }
        }
    }
    // Sorting comes last, since on_enter and the picker's events refer to themes by index.
    theme_picker_model_sort(model);
    return model;
}

struct SetupThemeScene {
    void on_enter() {
        // Done before the lock is taken, so reading the storage does not hold up the GUI.
        model = find_themes();
        const uint32_t current = theme_picker_model_get_item_index_by_name(
            model, app.timer_preset().app_config.theme_name);

        const auto lock = app.lock();
        picker = theme_picker_alloc(app.front());
        widget_set_align(theme_picker_get_base(picker), AlignCenter);
        theme_picker_set_model(picker, model);
        // A stored name may match no theme in the list, for example once its file is gone. The
        // picker is then left at its initial item.
        if (current != kThemePickerModelNoIndex) theme_picker_set_current_item(picker, current);
        theme_picker_set_callback(picker, App::send_index, app.event_context());

        DisplayMirror* mirror = display_mirror_alloc(app.window(GuiDisplayIdBack));
        widget_set_align(display_mirror_get_base(mirror), AlignCenter);
    }

    void on_event(uint32_t event) {
        // Guards the lookup below against events that are no index into the model.
        if (event >= theme_picker_model_get_item_count(model)) return;

        VeskTimerPreset preset = app.timer_preset();
        auto& name = preset.app_config.theme_name;
        // As name is a reference to the array, sizeof gives the array's full size. A longer name
        // is cut, and the result is still terminated.
        snprintf(name, sizeof name, "%s",
                 vesk_theme_get_name(theme_picker_model_get_item(model, event)));
        app.set_timer_preset(preset);
        app.pop_location();
        scene_manager_previous_scene(app.scenes());
    }

    /// Only a press from before the picker was there gets here.
    bool on_back() {
        app.pop_location();
        return false;
    }

    // Runs ahead of App::clear_scene, which would free the picker only after the model had gone.
    void on_exit() {
        const auto lock = app.lock();
        theme_picker_free(picker);  // Before its model.
        model.reset();
    }

    App& app;
    OwnedModel model{};
    ThemePicker* picker = nullptr;
};

}  // namespace

constinit const Scene setup_theme_scene = app_scene<SetupThemeScene>();

}  // namespace vesk
