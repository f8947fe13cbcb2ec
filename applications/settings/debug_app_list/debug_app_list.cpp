// The diagnostic apps, listed only while the debug flag is set.
#include <atomic>

#include "applications/services/gui/modules/submenu.h"
#include "lib/daxo/applications.h"
#include "lib/settings_helpers/settings_shell.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"

namespace {

// Lists the entries of PELLARN_DEBUG_APPS on each display and starts the one that is chosen. The
// choice is made on the GUI thread, which leaves the index in menu_idx and sends an event; the
// app's thread then reads the index and starts the app. The menu entry itself is shown or hidden
// by describe.
constexpr char kAppId[] = "debug_app_list";
constexpr uint32_t kEventItemClicked = 1;

struct DebugAppList;

struct MainScene {
    void on_enter();
    bool on_event(uint32_t event);
    bool on_back();
    void on_exit();

    DebugAppList& app;
    Submenu* submenus[GuiDisplayIdMax] = {};
    std::atomic<uint32_t> menu_idx = 0;  ///< Written by the GUI thread.
};

extern const Scene main_scene;
constexpr SceneArray kScenes[] = {&main_scene};
constexpr settings::ShellLayout kLayout{
    .scenes = kScenes, .header_text = "SETTINGS", .location = "DEBUG APPS", .tag = "DebugApps"};

struct DebugAppList : settings::Shell {
    DebugAppList() : Shell(kLayout, this) {}
};

void on_item_chosen(uint32_t index, void* context) {
    auto* scene = static_cast<MainScene*>(context);
    // Stored before the event is sent, so that on_event finds this choice. If a second choice
    // comes before the first event is handled, both events see the later index.
    scene->menu_idx = index;
    scene->app.send(kEventItemClicked);
}

void MainScene::on_enter() {
    const auto lock = app.lock();
    app.show_nav_bar(lock, true);
    for (const GuiDisplayId display : kGuiDisplays) {
        Submenu* submenu = submenus[display] = submenu_alloc(app.window(display));
        // Both the label and the index come from the same table position, and only the front list
        // reports a choice.
        const bool is_front = display == GuiDisplayIdFront;
        for (uint32_t i = 0; i < PELLARN_DEBUG_APPS_COUNT; ++i) {
            submenu_add_item(submenu, PELLARN_DEBUG_APPS[i].name, nullptr, i,
                             is_front ? on_item_chosen : nullptr, this);
        }
        widget_set_scrollbar_enabled(submenu_get_base(submenu), true);
    }
}

bool MainScene::on_event(uint32_t event) {
    if (event != kEventItemClicked) return false;
    const uint32_t index = menu_idx;
    // The name shown in the list is also what the app is started by. An index past the table is
    // ignored, though the event still counts as handled.
    if (index < PELLARN_DEBUG_APPS_COUNT) app.start_app(PELLARN_DEBUG_APPS[index].name);
    return true;
}

bool MainScene::on_back() {
    app.leave(kAppId);
    return false;
}

void MainScene::on_exit() {
    const auto lock = app.lock();
    // Each pointer is cleared as its submenu is freed, so none is left dangling.
    for (Submenu*& submenu : submenus) submenu_free(std::exchange(submenu, nullptr));
}

constinit const Scene main_scene = settings::scene<MainScene, DebugAppList>();

void describe(SettingsAppDescriptor* descriptor) {
    settings_app_descriptor_set(descriptor, "Debug apps",
                                "/ext/apps_assets/debug_app_list/images/debug_front_8x8.image",
                                "/ext/apps_assets/debug_app_list/images/debug_back_11x11.image");
    // Read each time the descriptor is filled in, and it affects the menu entry only: the list
    // itself does not test the flag.
    descriptor->display_in_menu = daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDebug);
}

}  // namespace

int32_t debug_app_list_entry(void* arg) {
    return settings::entry<DebugAppList, describe>(arg);
}
