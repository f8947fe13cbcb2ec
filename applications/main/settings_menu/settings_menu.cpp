// The settings menu: a title card, then the list of the settings apps, each as it describes itself.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "applications/main/settings_menu/menu_list.h"
#include "applications/services/gui/modules/anim_title_card.h"
#include "applications/services/gui/modules/title_card.h"
#include "lib/daxo/applications.h"
#include "ports/cpu.h"

namespace {

using settings_menu::kTitle;
constexpr char kFrontIcon[] = "/ext/apps_assets/settings/animations/settings_front_13x13.anim";
constexpr char kBackIcon[] = "/ext/apps_assets/settings/images/settings_back_18x18.image";

constexpr daxo::Milliseconds kFirstShine{1000};
constexpr daxo::Milliseconds kShineInterval{5000};

enum SceneId : uint32_t { SceneIdStart, SceneIdMain };

/// Both scenes' only event besides the app's about-to-exit.
constexpr uint32_t kEventChosen = 1;

struct SettingsApp;

struct StartScene {
    void on_enter();
    bool on_event(uint32_t event);
    bool on_back() { return true; }  // The menu is left by the switch only.
    void on_exit();

    SettingsApp& app;
    AnimTitleCard* front_card = nullptr;
    TitleCard* back_card = nullptr;
    std::optional<daxo::LoopTimer> timer;
    bool is_not_first_enter = false;

private:
    void on_tick();
};

struct MainScene {
    void on_enter();
    bool on_event(uint32_t event);
    void on_exit();

    SettingsApp& app;
    Menu* menus[GuiDisplayIdMax] = {};
};

extern const Scene start_scene, main_scene;
constexpr SceneArray kScenes[] = {&start_scene, &main_scene};

constexpr settings::ShellLayout kLayout = settings_menu::layout(kScenes);

struct SettingsApp : settings::Shell {
    explicit SettingsApp(const char* appid) : Shell(kLayout, this) {
        if (appid) launching_subapp = appid;
    }

    void run() {
        if (launching_subapp.empty()) return Shell::run();
        constexpr uint32_t kBoth[] = {SceneIdStart, SceneIdMain};
        Shell::run(kBoth);
    }

    std::string launching_subapp;
};

// The title card

constexpr settings::KeyBinding kStartKeys[] = {{InputKeyOk, kEventChosen},
                                               {InputKeyStart, kEventChosen}};

void StartScene::on_enter() {
    {
        const auto lock = app.lock();
        app.bind_keys(kStartKeys);
        front_card = anim_title_card_alloc(app.front());
        anim_title_card_set_title(front_card, kTitle);
        anim_title_card_set_icon(front_card, kFrontIcon);
        anim_title_card_run_icon_anim(front_card, is_not_first_enter ? "steady" : "enter");

        back_card = title_card_alloc(app.back_window());
        title_card_set_title(back_card, kTitle);
        title_card_set_icon(back_card, kBackIcon);
        app.show_nav_bar(lock, false);
    }
    is_not_first_enter = true;
    timer.emplace(app.loop(), daxo::bind<&StartScene::on_tick>(this));
    timer->start(kFirstShine);
}

void StartScene::on_tick() {
    {
        const auto lock = app.lock();
        anim_title_card_run_background_anim(front_card);
    }
    timer->start(kShineInterval);
}

bool StartScene::on_event(uint32_t event) {
    if (event == kEventChosen) {
        app.open(SceneIdMain);
    } else if (event == settings::kEventAboutToExit) {
        const auto lock = app.lock();
        anim_title_card_run_icon_anim(front_card, "exit");
    }
    return true;
}

void StartScene::on_exit() {
    timer.reset();
    const auto lock = app.lock();
    anim_title_card_free(front_card);
    title_card_free(back_card);
}

// The list

void on_item_chosen(uint32_t, void* app) {
    static_cast<SettingsApp*>(app)->send(kEventChosen);
}

void MainScene::on_enter() {
    // The fillers may wait for their services, which may be waiting for the UI lock.
    using Descriptor = daxo::Owned<SettingsAppDescriptor, settings_app_descriptor_free>;
    std::vector<Descriptor> descriptors;
    descriptors.reserve(PELLARN_SETTINGS_APPS_COUNT);
    std::vector<settings_menu::Row> rows;
    rows.reserve(PELLARN_SETTINGS_APPS_COUNT);
    uint32_t selected = 0;
    for (size_t row = 0; row < PELLARN_SETTINGS_APPS_COUNT; ++row) {
        SettingsAppDescriptor* item =
            descriptors.emplace_back(settings_app_descriptor_alloc()).get();
        PELLARN_SETTINGS_APPS[row].app(item);
        if (!item->display_in_menu) continue;
        if (app.launching_subapp == PELLARN_SETTINGS_APPS[row].appid) selected = rows.size();
        rows.push_back(
            {daxo_string_get_cstr(item->front_title), daxo_string_get_cstr(item->back_title),
             daxo_string_get_cstr(item->menu_extra), daxo_string_get_cstr(item->front_icon),
             daxo_string_get_cstr(item->back_icon), uint32_t(row)});
    }

    cpu_mark_work("settings menu: listing");
    {
        const auto lock = app.lock();
        for (const GuiDisplayId display : kGuiDisplays) {
            menus[display] = settings_menu::list_alloc(app.window(display), display, rows, selected,
                                                       on_item_chosen, &app);
        }
        app.show_nav_bar(lock, true);
    }
    app.launching_subapp.clear();
}

bool MainScene::on_event(uint32_t event) {
    if (event != kEventChosen) return false;
    uint32_t row;
    {
        const auto lock = app.lock();
        row = menu_get_selected_item_index(menus[GuiDisplayIdFront]);
    }
    // Only the last row may be hidden, so positions are rows.
    if (row < PELLARN_SETTINGS_APPS_COUNT) app.start_app(PELLARN_SETTINGS_APPS[row].name);
    return true;
}

void MainScene::on_exit() {
    const auto lock = app.lock();
    for (Menu*& menu : menus) menu_free(std::exchange(menu, nullptr));
}

constinit const Scene start_scene = settings::scene<StartScene, SettingsApp>();
constinit const Scene main_scene = settings::scene<MainScene, SettingsApp>();

}  // namespace

int32_t settings_app(void* arg) {
    auto app = std::make_unique<SettingsApp>(static_cast<const char*>(arg));
    app->run();
    return 0;
}
