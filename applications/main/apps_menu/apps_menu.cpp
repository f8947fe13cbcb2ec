/*
 * Decides whether a start of the apps menu hands over to the remembered script app or shows the
 * menu, and keeps that app's id in a settings file. A request to forget travels as an event flag
 * in a shared record: apps_menu_forget_current_app() sets it, and get_mode() consumes it at the
 * next start. apps_menu_on_system_start() creates the record that both of them open.
 * apps_menu_app() ties this together and builds the scene app only when no hand-over takes place.
 */
#include "applications/main/apps_menu/apps_menu.h"

#include <array>
#include <cstring>
#include <memory>

#include "applications/main/apps_menu/apps_menu_internal.h"
#include "applications/system/js_app_launcher/js_app_launcher.h"
#include "lib/daxo/core/event_flag.h"
#include "lib/setting_provider/setting_provider.h"

namespace apps_menu {

namespace {

constexpr char kTag[] = "AppsMenu";
constexpr uint32_t kFlagResetCurrentApp = 1 << 0;
constexpr char kSettingsPath[] = "/data/settings.json";
constexpr int kSettingsVersion = 2;
// The longest id that fits: 33 bytes less the terminator leave 32 characters.
constexpr size_t kAppIdMax = kActiveApplicationSize - 1;
constexpr char kNavBarHeaderImage[] = "/ext/apps_assets/shared/images/apps_menu_back_12x12.image";

struct AppsMenuControl {
    DaxoEventFlag* flags;
};

constexpr std::array kFields = {
    setting::text("active_application", &AppsMenuSettings::active_application, ""),
};
constexpr auto kSettings = setting::root(kFields);

/// Version 1 had the same layout; of its ids only the clock's has changed since.
bool migrate_v1_v2(SettingProvider* provider) {
    AppsMenuSettings settings{};
    if (!setting_provider_load(provider, &kSettings, &settings)) return false;
    // True comes back only when the clock's id was rewritten and saved; a failed load or any other
    // id gives false.
    if (std::strcmp(settings.active_application, "clock") != 0) return false;
    std::strcpy(settings.active_application, "app.vesk.clock");
    return setting_provider_save(provider, &kSettings, &settings);
}

constexpr SettingProviderMigration kMigrations[] = {{2, migrate_v1_v2}};

using OwnedProvider = daxo::Owned<SettingProvider, setting_provider_free>;

// Opened afresh for each load or save. The returned owner is a temporary in the caller's
// expression, so the provider is freed once that call has finished.
OwnedProvider open_settings() {
    return OwnedProvider{setting_provider_alloc(kSettingsPath, kSettingsVersion, kMigrations,
                                                std::size(kMigrations))};
}

// Indexed by SceneId, so the order here must match that enum: start, main, empty.
constexpr SceneArray kScenes[SceneIdMax] = {&start_scene, &main_scene, &empty_scene};

constexpr gui::SceneAppLayout kLayout{
    .scenes = kScenes,
    .nav_bar = gui::NavBarLook{.header_image = kNavBarHeaderImage,
                               .header_text = "APPS",
                               .height = 14,
                               .padding = gui::Edges{1, 0, 0, 0},
                               .spacing = 2,
                               .is_visible = false},
    .about_to_exit_event = CustomEventAboutToExit,
    .queues = gui::bounded_queues(),
    .events_outlive_scene = true,
    .tag = kTag,
};

}  // namespace

bool settings_load(AppsMenuSettings* settings) {
    daxo_check(settings);
    return setting_provider_load(open_settings(), &kSettings, settings);
}

bool settings_save(const AppsMenuSettings* settings) {
    daxo_check(settings);
    return setting_provider_save(open_settings(), &kSettings, settings);
}

void set_active_application(AppsMenuSettings* settings, const char* app_id) {
    daxo_check(settings && app_id);
    std::strncpy(settings->active_application, app_id, kAppIdMax);
    // strncpy writes no terminator when the id has 32 characters or more, so the last byte is set
    // by hand. A longer id is cut to 32 characters.
    settings->active_application[kAppIdMax] = '\0';
    settings_save(settings);
}

void reset_active_application(AppsMenuSettings* settings) {
    set_active_application(settings, "");
}

bool has_active_application(const AppsMenuSettings* settings) {
    daxo_check(settings);
    return settings->active_application[0] != '\0';
}

Mode get_mode() {
    auto* control = static_cast<AppsMenuControl*>(daxo_record_open(RECORD_APPS_MENU_CONTROL));
    // The timeout of 0 makes this a poll, so a start does not wait for a request.
    const uint32_t flags =
        daxo_event_flag_wait(control->flags, kFlagResetCurrentApp, DaxoFlagWaitAny, 0);
    daxo_record_close(RECORD_APPS_MENU_CONTROL);
    // With no request pending the poll reports this error, which means resume. It must be tested
    // before the check below, which would stop on any error code.
    if (flags == DaxoFlagErrorResource) return ModeResume;
    daxo_check(!(flags & DaxoFlagError));
    return flags & kFlagResetCurrentApp ? ModeShowMenu : ModeResume;
}

bool start_application(const char* app_id, Mode mode) {
    daxo_check(mode < ModeMax);
    const JsAppLauncherStartMode start_mode =
        mode == ModeShowMenu ? JsAppLauncherStartModeShowMenu : JsAppLauncherStartModeResume;
    return js_app_launcher_start(app_id, start_mode) == JsAppLauncherStatusOk;
}

// The app

AppsMenu::AppsMenu(const AppsMenuSettings& loaded) : SceneApp(kLayout, this), settings(loaded) {}

void AppsMenu::run(Mode mode) {
    // Resuming enters the start scene alone.
    static constexpr uint32_t kShowMenuScenes[] = {SceneIdStart, SceneIdMain};
    const std::span scenes{kShowMenuScenes};
    // Showing the menu enters the list on top of the start scene, so the title card lies beneath
    // it.
    SceneApp::run(mode == ModeShowMenu ? scenes : scenes.first(1));
}

}  // namespace apps_menu

void apps_menu_forget_current_app() {
    auto* control =
        static_cast<apps_menu::AppsMenuControl*>(daxo_record_open(RECORD_APPS_MENU_CONTROL));
    daxo_event_flag_set(control->flags, apps_menu::kFlagResetCurrentApp);
    daxo_record_close(RECORD_APPS_MENU_CONTROL);
}

void apps_menu_on_system_start() {
    auto* control = new apps_menu::AppsMenuControl{daxo_event_flag_alloc()};  // Never destroyed.
    daxo_record_create(RECORD_APPS_MENU_CONTROL, control);
}

int32_t apps_menu_app(void*) {
    using namespace apps_menu;
    // Read before anything else, since reading uses up the request. The remembered id is then
    // erased in the file too, so a later plain start does not bring the old app back.
    const Mode mode = get_mode();
    AppsMenuSettings settings{};
    settings_load(&settings);
    if (mode == ModeShowMenu) reset_active_application(&settings);
    // If the launcher refuses the remembered app, control falls through and the menu opens at its
    // title card.
    if (mode == ModeResume && has_active_application(&settings) &&
        start_application(settings.active_application, ModeResume)) {
        return 0;
    }
    std::make_unique<AppsMenu>(settings)->run(mode);
    return 0;
}
