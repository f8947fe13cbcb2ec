// The app, its menu, the update settings and the version page.
#include "applications/settings/firmware_settings/firmware_settings.h"

#include <atomic>
#include <cstring>
#include <optional>

#include "applications/services/gui/modules/var_item_list.h"
#include "lib/daxo/channel.h"
#include "lib/daxo/lock.h"
#include "lib/settings_helpers/settings_views.h"
#include "lib/version/version.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"

namespace firmware_settings {

namespace {

// Builds the app's scene table and chooses the first scene: the install dialog if the updater
// already knows of an update, otherwise the menu. The menu opens the other pages, and pushes a
// location for two of them that those pages pop when left. The settings page collects changes from
// the GUI thread behind a mutex, and the app's thread merges them into the updater's current
// settings. The menu descriptor uses the same test for an update as the choice of the first scene.
constexpr char kAppId[] = "firmware_settings";

// Indexed by SceneIdx, so the order must follow that enum: FirmwareSettingsSceneIdxDialog is 5,
// and entry 5 here is dialog_scene. A scene added to one has to be added to the other at the same
// place.
constexpr SceneArray kScenes[FirmwareSettingsSceneIdxCount] = {
    &main_scene,         &settings_scene, &version_info_scene, &check_scene,
    &check_result_scene, &dialog_scene,   &low_battery_scene};
constexpr settings::ShellLayout kLayout{.scenes = kScenes,
                                        .location = "FIRMWARE",
                                        .handles_signals = false,
                                        .event_limit = gui::kQueueLength,
                                        .dropped_event = gui::kDroppedEvent,
                                        .back_limit = gui::kQueueLength,
                                        .dropped_back = gui::kDroppedInput,
                                        .tag = "FirmwareSettings"};

enum MainEvent : uint32_t {
    FirmwareSettingsMainSceneEventCheckForUpdate,
    FirmwareSettingsMainSceneEventSettings,
    FirmwareSettingsMainSceneEventVersionInfo,
};

struct Channel {
    const char* label;
    const char* id;
};

// The labels are shown in the selector and the ids are stored in the settings. The selector's
// value is an index into this array, and entry 0 is also what channel_of falls back to.
constexpr Channel kChannels[] = {
    {"Dev", "development"}, {"RC", "release-candidate"}, {"Rel", "release"}};

struct MainScene {
    void on_enter() {
        const settings::ListItem items[] = {
            {"Check for update", FirmwareSettingsMainSceneEventCheckForUpdate},
            {"Version info", FirmwareSettingsMainSceneEventVersionInfo},
            {"Settings", FirmwareSettingsMainSceneEventSettings},
        };
        const auto lock = app.lock();
        settings::show_list(app, items, selected);
    }

    bool on_event(uint32_t event) {
        switch (event) {
        case FirmwareSettingsMainSceneEventCheckForUpdate:
            app.open(FirmwareSettingsSceneIdxCheck);
            break;
        case FirmwareSettingsMainSceneEventSettings:
            // Pushed here and popped by the settings scene's on_back, so the two calls have to
            // stay paired. The check scene pushes no location and has none to pop.
            app.push_location("SETTINGS");
            app.open(FirmwareSettingsSceneIdxSettings);
            break;
        case FirmwareSettingsMainSceneEventVersionInfo:
            app.push_location("VERSION INFO");
            app.open(FirmwareSettingsSceneIdxVersionInfo);
            break;
        default: return false;
        }
        // Kept for the next on_enter, which hands it to show_list. Unknown events return above and
        // leave it as it was.
        selected = event;
        return true;
    }

    bool on_back() { return app.back_or_leave(); }
    void on_exit() { app.clear(); }

    FirmwareSettings& app;
    // UINT32_MAX is none of the menu's events, so at first no entry counts as chosen.
    uint32_t selected = UINT32_MAX;
};

constexpr uint32_t FirmwareSettingsSceneSettingsEventSettingChange = 0;
constexpr uint32_t FirmwareSettingsSceneSettingsEventChangedElsewhere = 1;

uint32_t channel_of(const UpdaterSettings& settings) {
    for (uint32_t i = 0; i < std::size(kChannels); ++i) {
        // The comparison includes the terminator, so "release" does not match "release-candidate"
        // and gives 2.
        if (strncmp(settings.check_channel_id, kChannels[i].id, kUpdaterChannelIdSize) == 0) {
            return i;
        }
    }
    // An id that is not in the table is shown as the first channel, "Dev". This affects the
    // display only: the stored id stays until the owner picks a channel.
    return 0;
}

/// Keeps only what the owner changed here, and stores that over the settings as they stand when
/// it is stored: the API may have changed the rest meanwhile, and its change is shown at once.
struct SettingsScene {
    void on_enter() {
        UpdaterSettings present;
        // Subscribing also fills present, which is shown below once the rows exist. Changes after
        // that point arrive through on_state.
        subscription.emplace(updater_get_settings_state(app.updater), &present,
                             daxo::bind<&SettingsScene::on_state>(this));
        // Without the debug flag no channel row is made and the channel pointers stay null, which
        // is why show tests them.
        const bool has_channels = daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDebug);
        const char* labels[std::size(kChannels)];
        for (uint32_t i = 0; i < std::size(kChannels); ++i) labels[i] = kChannels[i].label;

        const auto lock = app.lock();
        for (const GuiDisplayId display : kGuiDisplays) {
            const bool is_front = display == GuiDisplayIdFront;
            VarItemList* list = var_item_list_alloc(app.window(display));
            autoupdate[display] = var_item_list_add_switch(
                list, "Auto-update", is_front ? on_autoupdate : nullptr, this);
            if (has_channels) {
                channel[display] =
                    var_item_list_add_selector(list, "Channel", nullptr, labels, std::size(labels),
                                               is_front ? on_channel : nullptr, this);
            }
            widget_set_scrollbar_enabled(var_item_list_get_base(list), true);
        }
        show(present);
    }

    /// Under the UI lock.
    void show(const UpdaterSettings& settings) {
        for (const GuiDisplayId display : kGuiDisplays) {
            var_item_set_value(autoupdate[display], settings.autoupdate_enabled);
            if (channel[display]) var_item_set_value(channel[display], channel_of(settings));
        }
    }

    /// On the updater's thread.
    void on_state() { app.send(FirmwareSettingsSceneSettingsEventChangedElsewhere); }

    /// On the GUI thread.
    static void on_autoupdate(VarItem* item, void* scene) {
        auto* self = static_cast<SettingsScene*>(scene);
        {
            // The lock guards the two pending changes, written here on the GUI thread and taken in
            // on_event on the app's thread. The value is in place before the event is sent.
            const daxo::Lock hold{self->lock};
            self->changed_autoupdate = var_item_get_value(item) != 0;
        }
        self->app.send(FirmwareSettingsSceneSettingsEventSettingChange);
    }

    static void on_channel(VarItem* item, void* scene) {
        auto* self = static_cast<SettingsScene*>(scene);
        {
            const daxo::Lock hold{self->lock};
            self->changed_channel = var_item_get_value(item);
        }
        self->app.send(FirmwareSettingsSceneSettingsEventSettingChange);
    }

    bool on_event(uint32_t event) {
        if (event == FirmwareSettingsSceneSettingsEventChangedElsewhere) {
            UpdaterSettings present;
            updater_get_settings(app.updater, &present);
            // The settings are read before the UI lock is taken, so the GUI is held up only while
            // the rows are set.
            const auto ui = app.lock();
            show(present);
            return true;
        }
        if (event != FirmwareSettingsSceneSettingsEventSettingChange) return false;
        UpdaterSettings settings;
        // Starts from the settings as they are now and lays the pending changes over them. If only
        // auto-update was switched, the channel stays as the updater has it, even if it was
        // changed since the page opened.
        updater_get_settings(app.updater, &settings);
        {
            const daxo::Lock hold{lock};
            if (changed_autoupdate) settings.autoupdate_enabled = *changed_autoupdate;
            if (changed_channel) {
                const char* id = kChannels[*changed_channel].id;
                // strncpy adds no terminator when the id fills the space it is given, so one byte
                // is kept back and set to zero explicitly.
                strncpy(settings.check_channel_id, id, kUpdaterChannelIdSize - 1);
                settings.check_channel_id[kUpdaterChannelIdSize - 1] = '\0';
            }
            // Reset under the same lock as the reading, so a change made later is kept for its own
            // event. After two quick changes the first event stores both, and the second finds
            // nothing pending and writes the settings back as they are.
            changed_autoupdate.reset();
            changed_channel.reset();
        }
        // Called after the lock is released, so that a GUI callback does not have to wait for the
        // store.
        updater_set_settings(app.updater, &settings);
        return true;
    }

    bool on_back() {
        app.pop_location();
        return false;
    }

    void on_exit() {
        subscription.reset();
        app.clear();
    }

    FirmwareSettings& app;
    std::optional<daxo::Subscription<UpdaterSettings>> subscription;
    VarItem* autoupdate[GuiDisplayIdMax] = {};
    VarItem* channel[GuiDisplayIdMax] = {};
    daxo::Mutex lock{DaxoMutexTypeNormal};
    // Empty means untouched by the owner, which differs from switched off: false is stored, while
    // an empty value leaves the updater's setting alone.
    std::optional<bool> changed_autoupdate;
    std::optional<uint32_t> changed_channel;
};

struct VersionInfoScene {
    void on_enter() {
        const Version* version = version_get();
        const daxo::String text;
        // "#888888 text#" is LVGL's recolour notation: the captions are grey and the values keep
        // the label's own colour. The API version is written here as the constants 27, 15 and 0,
        // while the other values come from the version record.
        daxo_string_printf(text,
                           "#888888 Version:# %s\n#888888 Branch:#\n%s\n#888888 Commit hash:#\n%s\n"
                           "#888888 API version:# %u.%u.%u\n#888888 Build date:#\n%s",
                           version_get_version(version), version_get_gitbranch(version),
                           version_get_githash(version), 27u, 15u, 0u,
                           version_get_builddate(version));
        const auto lock = app.lock();
        settings::show_text_page(app, text.c_str());
    }

    bool on_back() {
        app.pop_location();
        return false;
    }

    void on_exit() { settings::leave_text_page(app); }

    FirmwareSettings& app;
};

}  // namespace

// Reads the state the updater holds at this moment and starts no check, so it can be true only
// after an earlier check has found an update.
bool is_update_available(Updater* updater) {
    return daxo::read_state<UpdaterCheckState>(updater_get_check_state(updater)).result ==
           UpdaterCheckResultAvailable;
}

FirmwareSettings::FirmwareSettings() : Shell(kLayout, this) {}

void FirmwareSettings::run() {
    // The dialog is then the first scene with no main scene under it, a case that its cancel and
    // back handling have to allow for.
    const uint32_t first = is_update_available(updater) ? FirmwareSettingsSceneIdxDialog
                                                        : FirmwareSettingsSceneIdxMain;
    Shell::run({&first, 1});
}

bool FirmwareSettings::back_or_leave() {
    const uint32_t current = current_scene();
    // From the dialog reached through the menu, the main scene is below and nothing is done here.
    // From the main scene itself, or from a dialog the app started on, the app is left. The result
    // is false either way.
    const bool has_below = current != FirmwareSettingsSceneIdxMain &&
                           scene_manager_has_previous_scene(scenes(), FirmwareSettingsSceneIdxMain);
    if (!has_below) leave(kAppId);
    return false;
}

constinit const Scene main_scene = settings::scene<MainScene, FirmwareSettings>();
constinit const Scene settings_scene = settings::scene<SettingsScene, FirmwareSettings>();
constinit const Scene version_info_scene = settings::scene<VersionInfoScene, FirmwareSettings>();

}  // namespace firmware_settings

namespace {

void describe(SettingsAppDescriptor* descriptor) {
    settings_app_descriptor_set(
        descriptor, "Firmware",
        "/ext/apps_assets/firmware_settings/images/microchip_front_8x8.image",
        "/ext/apps_assets/firmware_settings/images/microchip_back_11x11.image");
    // No app object is used here, so the updater's record is opened for this call alone. Without
    // an update menu_extra is left untouched.
    const daxo::Record<Updater> updater{RECORD_UPDATER};
    if (firmware_settings::is_update_available(updater)) {
        daxo_string_set_str(descriptor->menu_extra, "New");
    }
}

}  // namespace

int32_t firmware_settings_entry(void* arg) {
    return settings::entry<firmware_settings::FirmwareSettings, describe>(arg);
}
