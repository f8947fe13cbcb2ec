// The app, its menus, and the power page.
#include "applications/settings/system_settings/system_settings.h"

#include "applications/services/gui/modules/label.h"
#include "lib/graphics/lvgl.h"
#include "lib/settings_helpers/settings_views.h"

namespace system_settings {

namespace {

constexpr char kAppId[] = "system_settings";
constexpr daxo::Milliseconds kInfoRefresh{500};

constexpr SceneArray kScenes[SceneIdCount] = {
    &main_scene,          &power_menu_scene,      &shut_down_confirm_scene,
    &unplug_usb_scene,    &restart_confirm_scene, &restart_scene,
    &power_info_scene,    &debug_scene,           &factory_reset_confirm_scene,
    &factory_reset_scene, &low_battery_scene,
};
constexpr settings::ShellLayout kLayout{.scenes = kScenes, .location = "SYSTEM", .tag = "System"};

enum MenuItem : uint32_t { ItemFirst = kSceneEventFirst, ItemSecond, ItemThird };

/// A list whose item numbers are its events, which remembers the last one chosen.
template <const auto& Items, auto Choose, auto Back>
struct MenuScene {
    void on_enter() {
        const auto lock = app.lock();
        settings::show_list(app, Items, menu_index);
    }

    bool on_event(uint32_t event) {
        if (event < ItemFirst || event > ItemThird) return false;
        menu_index = event;
        Choose(app, event);
        return true;
    }

    bool on_back() { return Back(app, menu_index); }
    void on_exit() { app.clear(); }

    SystemSettings& app;
    uint32_t menu_index = UINT32_MAX;
};

constexpr settings::ListItem kMainItems[] = {
    {"Power", ItemFirst}, {"Debug", ItemSecond}, {"Factory reset", ItemThird}};

void choose_main(SystemSettings& app, uint32_t item) {
    if (item == ItemFirst) app.open_at(SceneIdPowerMenu, "POWER");
    if (item == ItemSecond) app.open_at(SceneIdDebug, "DEBUG");
    if (item == ItemThird) app.open_at(SceneIdFactoryResetConfirm, "FACTORY RESET");
}

bool leave_app(SystemSettings& app, uint32_t&) {
    app.leave(kAppId);
    return false;
}

constexpr settings::ListItem kPowerItems[] = {
    {"Shut down", ItemFirst}, {"Restart device", ItemSecond}, {"Info", ItemThird}};

void choose_power(SystemSettings& app, uint32_t item) {
    if (item == ItemFirst) {
        app.open_at(app.is_usb_connected() ? SceneIdPowerUnplugUsb : SceneIdPowerShutDownConfirm,
                    "SHUT DOWN");
    }
    if (item == ItemSecond) app.open_at(SceneIdPowerRestartConfirm, "RESTART");
    if (item == ItemThird) app.open_at(SceneIdPowerInfo, "INFO");
}

bool leave_power_menu(SystemSettings& app, uint32_t& menu_index) {
    menu_index = ItemFirst;
    app.back_out();
    return true;
}

struct PowerInfoScene {
    void on_enter() {
        build();
        refresh();
    }

    void build() {
        const auto lock = app.lock();
        for (const GuiDisplayId display : kGuiDisplays) {
            labels[display] = label_alloc(app.window(display));
            Widget* base = label_get_base(labels[display]);
            widget_set_width(base, lv_pct(100));
            label_set_inline_text_color_formatting(labels[display], true);
            if (display == GuiDisplayIdFront) {
                // A line such as "Battery curr: -0.19A" takes all but the column of the
                // scrollbar; any more padding would break it in two.
                widget_set_padding(base, 1, 1, 0, 0);
                label_set_font(labels[display],
                               "/ext/apps_assets/shared/fonts/vesk_regular_5.font");
                label_set_line_spacing(labels[display], -2);
            } else {
                widget_set_padding(base, 2, 2, 0, 0);
            }
            widget_set_scrollbar_enabled(app.window(display), true);
        }
    }

    void refresh() {
        PowerInfo info;
        power_get_info(app.power, &info);
        const daxo::String text;
        daxo_string_printf(text,
                           "#888888 Battery level:# %u%%\n"
                           "#888888 State:# %s\n"
                           "#888888 Battery volt:# %.2fV\n"
                           "#888888 Battery curr:# %.2fA\n"
                           "#888888 Battery temp:# %.1fC\n"
                           "#888888 USB volt:# %.2fV\n"
                           "#888888 USB current:# %.2fA",
                           info.charge, info.is_charging ? "Charging" : "Discharging",
                           double(info.voltage_battery) / 1000, double(info.current_battery) / 1000,
                           double(power_get_temperature_battery_celsius(info.temperature_battery)),
                           double(info.voltage_usb) / 1000, double(info.current_usb) / 1000);
        {
            const auto lock = app.lock();
            for (Label* label : labels) label_set_text(label, text.c_str());
        }
        app.run_later(kInfoRefresh, daxo::bind<&PowerInfoScene::refresh>(this));
    }

    bool on_back() { return app.back_out(); }

    void on_exit() { settings::leave_text_page(app); }

    SystemSettings& app;
    Label* labels[GuiDisplayIdMax] = {};
};

}  // namespace

SystemSettings::SystemSettings() : Shell(kLayout, this) {}

/// On the power thread.
void SystemSettings::on_power(const PowerEvent& event) {
    if (event.type == PowerEventUsbConnectionStateUpdate) send_app(AppEventPowerUsbConnectionEvent);
    if (event.type == PowerEventChargeAmountUpdate) send_app(AppEventPowerChargeEvent);
}

constinit const Scene main_scene =
    settings::scene<MenuScene<kMainItems, choose_main, leave_app>, SystemSettings>();
constinit const Scene power_menu_scene =
    settings::scene<MenuScene<kPowerItems, choose_power, leave_power_menu>, SystemSettings>();
constinit const Scene power_info_scene = settings::scene<PowerInfoScene, SystemSettings>();

}  // namespace system_settings

namespace {

void describe(SettingsAppDescriptor* descriptor) {
    settings_app_descriptor_set(
        descriptor, "System",
        "/ext/apps_assets/system_settings/images/system_settings_front_8x8.image",
        "/ext/apps_assets/system_settings/images/system_settings_back_11x11.image");
}

}  // namespace

int32_t system_settings_entry(void* arg) {
    return settings::entry<system_settings::SystemSettings, describe>(arg);
}
