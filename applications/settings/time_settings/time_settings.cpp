// The time zone and the 12- or 24-hour format, both settings of the time service.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "applications/services/gui/modules/submenu.h"
#include "applications/services/gui/modules/var_item_list.h"
#include "applications/services/time/time.h"
#include "lib/daxo/channel.h"
#include "lib/settings_helpers/settings_shell.h"
#include "lib/toolbox/tzutil.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"

namespace {

constexpr char kTag[] = "TZ_SCENE";
constexpr char kAppId[] = "time_settings";
constexpr char kHairSpace[] = "\u200A";

constexpr const char* time_settings_format_names[] = {"24h", "12h"};

enum SceneId : uint32_t { SceneIdMenu, SceneIdTimezone, SceneIdFormat };
enum MenuItem : uint32_t { IdxTimeZone, IdxTimeFormat };
constexpr uint32_t kEventFormatChanged = 1;
/// The time service's settings changed, here or through the API: the page shows them as they are.
/// Far above the zones' numbers, which are the zone list's events.
constexpr uint32_t kEventSettingsChanged = UINT32_MAX;

struct TimeSettingsApp;

struct MenuScene {
    void on_enter();
    bool on_event(uint32_t event);
    bool on_back();
    void on_exit();

    /// Under the UI lock.
    void build();
    void free_menus();

    TimeSettingsApp& app;
    Submenu* submenus[GuiDisplayIdMax] = {};
};

struct TimezoneScene {
    void on_enter();
    bool on_event(uint32_t event);
    void on_exit();

    TimeSettingsApp& app;
    Submenu* submenus[GuiDisplayIdMax] = {};
    TzutilTzInfoList list{};
};

struct FormatScene {
    void on_enter();
    bool on_event(uint32_t event);
    void on_exit();

    TimeSettingsApp& app;
    VarItemList* lists[GuiDisplayIdMax] = {};
    VarItem* selectors[GuiDisplayIdMax] = {};
    std::atomic<uint8_t> format = 0;  ///< Written on the GUI thread.
};

extern const Scene menu_scene, timezone_scene, format_scene;
constexpr SceneArray kScenes[] = {&menu_scene, &timezone_scene, &format_scene};
constexpr settings::ShellLayout kLayout{.scenes = kScenes,
                                        .header_text = "SETTINGS",
                                        .location = "TIME",
                                        .handles_signals = false,
                                        .tag = "TimeSettings"};

struct TimeSettingsApp : settings::Shell {
    TimeSettingsApp() : Shell(kLayout, this) {}

    TimeSettings settings() const {
        TimeSettings settings;
        time_get_settings(time, &settings);
        return settings;
    }

    settings::Shell* shell() { return this; }

    daxo::Record<Time> time{RECORD_TIME};

private:
    void on_settings(const TimeSettings&) { send_app(kEventSettingsChanged); }

    daxo::Subscription<TimeSettings> settings_subscription_{
        time_get_settings_state(time), daxo::bind<&TimeSettingsApp::on_settings>(this)};
};

DateTime now() {
    return daxo_hal_rtc_get_datetime().dt;
}

// The menu

void MenuScene::on_enter() {
    const auto lock = app.lock();
    build();
}

void MenuScene::build() {
    const TimeSettings settings = app.settings();
    const DateTime moment = now();
    utz_offset_t offset;
    const char* letter = utz_get_current_offset(&settings.timezone, &moment, &offset);
    char abbreviation[8];
    snprintf(abbreviation, sizeof(abbreviation), settings.timezone.abbr_formatter, letter);

    char zone_extra[12];
    char format_extra[10];
    snprintf(zone_extra, sizeof(zone_extra), "%s%s>", abbreviation, kHairSpace);
    const uint8_t format = settings.time_format < std::size(time_settings_format_names)
                               ? settings.time_format
                               : TimeSettingTimeFormat24h;
    snprintf(format_extra, sizeof(format_extra), "%s%s>", time_settings_format_names[format],
             kHairSpace);

    for (const GuiDisplayId display : kGuiDisplays) {
        Submenu* submenu = submenus[display] = submenu_alloc(app.window(display));
        const auto callback = display == GuiDisplayIdFront ? settings::Shell::send_index : nullptr;
        submenu_add_item(submenu, "Time zone", zone_extra, IdxTimeZone, callback, app.shell());
        submenu_add_item(submenu, "Time format", format_extra, IdxTimeFormat, callback,
                         app.shell());
        widget_set_scrollbar_enabled(submenu_get_base(submenu), true);
    }
}

bool MenuScene::on_event(uint32_t event) {
    if (event == kEventSettingsChanged) {
        const auto lock = app.lock();
        const uint32_t selected = submenu_get_selected_item_index(submenus[GuiDisplayIdFront]);
        free_menus();
        build();
        for (Submenu* submenu : submenus) submenu_set_selected_item_index(submenu, selected);
        return true;
    }
    if (event == IdxTimeZone) app.open(SceneIdTimezone);
    if (event == IdxTimeFormat) app.open(SceneIdFormat);
    return event == IdxTimeZone || event == IdxTimeFormat;
}

bool MenuScene::on_back() {
    app.leave(kAppId);
    return false;
}

void MenuScene::on_exit() {
    const auto lock = app.lock();
    free_menus();
}

void MenuScene::free_menus() {
    for (Submenu*& submenu : submenus) submenu_free(std::exchange(submenu, nullptr));
}

// The zones

void TimezoneScene::on_enter() {
    const TimeSettings settings = app.settings();
    const DateTime moment = now();
    list = tzutil_compile_zone_list(&moment);
    uint32_t selected = 0;
    for (uint32_t i = 0; i < list.count; ++i) {
        if (strcmp(list.entries[i].name, settings.timezone.name) == 0) selected = i;
    }

    app.push_location("TIME ZONE");
    const auto lock = app.lock();
    for (const GuiDisplayId display : kGuiDisplays) {
        Submenu* submenu = submenus[display] = submenu_alloc(app.window(display));
        const auto callback = display == GuiDisplayIdFront ? settings::Shell::send_index : nullptr;
        for (uint32_t i = 0; i < list.count; ++i) {
            char offset[kDatetimeOffsetTextSize];
            datetime_format_offset(&list.entries[i].offset, offset);
            char text[32];
            snprintf(text, sizeof(text), "UTC%s, %s", offset, list.entries[i].name);
            submenu_add_item(submenu, text, nullptr, i, callback, app.shell());
        }
        submenu_set_selected_item_index(submenu, selected);
        widget_set_scrollbar_enabled(submenu_get_base(submenu), true);
    }
}

bool TimezoneScene::on_event(uint32_t event) {
    if (event >= list.count) return event == kEventSettingsChanged;
    const char* name = list.entries[event].name;
    DAXO_LOG_D(kTag, "Selected: %s", name);
    TimeSettings settings = app.settings();
    if (!utz_get_zone_by_name(name, &settings.timezone) ||
        !time_set_settings(app.time, &settings)) {
        DAXO_LOG_E(kTag, "Error setting timezone");
    }
    app.back();
    return true;
}

void TimezoneScene::on_exit() {
    app.pop_location();
    {
        const auto lock = app.lock();
        for (Submenu*& submenu : submenus) submenu_free(std::exchange(submenu, nullptr));
    }
    tzutil_info_list_free(&list);
    list = {};
}

// The format

void on_format(VarItem* item, void* scene) {
    auto* self = static_cast<FormatScene*>(scene);
    self->format = uint8_t(var_item_get_value(item));
    self->app.send(kEventFormatChanged);
}

void FormatScene::on_enter() {
    const TimeSettings settings = app.settings();
    app.push_location("TIME FORMAT");
    const auto lock = app.lock();
    for (const GuiDisplayId display : kGuiDisplays) {
        VarItemList* list = lists[display] = var_item_list_alloc(app.window(display));
        VarItem* selector = selectors[display] =
            var_item_list_add_selector(list, "Time format", nullptr, time_settings_format_names,
                                       std::size(time_settings_format_names),
                                       display == GuiDisplayIdFront ? on_format : nullptr, this);
        var_item_set_value(selector, settings.time_format);
        widget_set_scrollbar_enabled(var_item_list_get_base(list), true);
    }
}

bool FormatScene::on_event(uint32_t event) {
    if (event == kEventSettingsChanged) {
        const TimeSettings settings = app.settings();
        const auto lock = app.lock();
        for (VarItem* selector : selectors) var_item_set_value(selector, settings.time_format);
        return true;
    }
    if (event != kEventFormatChanged) return false;
    TimeSettings settings = app.settings();
    settings.time_format = TimeSettingTimeFormat(uint8_t(format));
    if (!time_set_settings(app.time, &settings)) DAXO_LOG_E(kTag, "Error setting time format");
    return true;
}

void FormatScene::on_exit() {
    app.pop_location();
    const auto lock = app.lock();
    for (VarItemList*& list : lists) var_item_list_free(std::exchange(list, nullptr));
}

constinit const Scene menu_scene = settings::scene<MenuScene, TimeSettingsApp>();
constinit const Scene timezone_scene = settings::scene<TimezoneScene, TimeSettingsApp>();
constinit const Scene format_scene = settings::scene<FormatScene, TimeSettingsApp>();

void describe(SettingsAppDescriptor* descriptor) {
    settings_app_descriptor_set(descriptor, "Time",
                                "/ext/apps_assets/time_settings/images/clock_front_8x8.image",
                                "/ext/apps_assets/time_settings/images/clock_back_11x11.image");
}

}  // namespace

int32_t time_settings_entry(void* arg) {
    return settings::entry<TimeSettingsApp, describe>(arg);
}
