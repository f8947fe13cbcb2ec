// The app, its menu of pages and the helpers that the pages share.
#include "applications/settings/about/about.h"

#include "applications/services/gui/modules/status_view.h"
#include "applications/services/gui/modules/submenu.h"

namespace about {

namespace {

constexpr char kAppId[] = "about";
constexpr char kInfoFrontIcon[] = "/ext/apps_assets/shared/images/info_front_8x8.image";

// Indexed by SceneId, so the order must follow the enum: app.open(SceneIdLibInfo) has to find
// lib_info_scene at that place.
constexpr SceneArray kScenes[SceneIdCount] = {&main_scene,       &general_scene,   &firmware_scene,
                                              &compliance_scene, &libs_list_scene, &lib_info_scene};
constexpr settings::ShellLayout kLayout{
    .scenes = kScenes, .location = "ABOUT", .event_limit = 0, .tag = "About"};

struct Page {
    const char* title;
    const char* location;
};

// Also indexed by SceneId. The main scene and the library details are not offered in the menu, so
// their rows stay empty.
constexpr Page kPages[SceneIdCount] = {
    {},
    {"General", "GENERAL"},
    {"Firmware", "FIRMWARE"},
    {"Compliance Info", "COMPLIANCE INFO"},
    {"Open-Source Libs", "OPEN-SOURCE LIBS"},
    {},
};

struct MainScene {
    void on_enter() {
        const auto lock = app.lock();
        for (const GuiDisplayId display : kGuiDisplays) {
            Submenu* submenu = submenu_alloc(app.window(display));
            // Both displays show the same menu, but the back one gets no callback, so a choice is
            // sent once and not once per display.
            const auto callback =
                display == GuiDisplayIdFront ? settings::Shell::send_index : nullptr;
            // An item's index is the scene id of its page, and it comes back unchanged as the
            // event in on_event. The menu pages must therefore stay next to each other in SceneId.
            for (uint32_t page = SceneIdGeneral; page <= SceneIdLibsList; ++page) {
                submenu_add_item(submenu, kPages[page].title, nullptr, page, callback, app.shell());
            }
            submenu_set_selected_item_index(submenu, remembered);
        }
    }

    bool on_event(uint32_t event) {
        if (event < SceneIdGeneral || event > SceneIdLibsList) return false;
        remembered = event;
        // A fresh visit starts at the first library. Coming back from a library's details does not
        // pass here, so the list then keeps its place.
        if (event == SceneIdLibsList) app.license_lib_index = 0;
        app.open(event);
        // The page that was opened takes this location off again in its own on_back.
        app.push_location(kPages[event].location);
        return true;
    }

    bool on_back() {
        app.leave(kAppId);
        return false;
    }

    void on_exit() {
        const auto lock = app.lock();
        app.clear_windows();
    }

    About& app;
    uint32_t remembered = 0;
};

}  // namespace

// constinit has the scene built at compile time, so its use does not depend on the order in which
// the source files are initialised.
constinit const Scene main_scene = settings::scene<MainScene, About>();

About::About() : Shell(kLayout, this) {}

void about_show_look_at_back(About& app) {
    StatusView* view = status_view_alloc(app.front());
    status_view_set_icon(view, kInfoFrontIcon, false);
    status_view_set_primary_text(view, "Look at back\nscreen");
}

}  // namespace about

namespace {

void describe(SettingsAppDescriptor* descriptor) {
    settings_app_descriptor_set(descriptor, "About device",
                                "/ext/apps_assets/shared/images/info_front_8x8.image",
                                "/ext/apps_assets/shared/images/info_back_11x11.image");
}

}  // namespace

int32_t about_entry(void* arg) {
    return settings::entry<about::About, describe>(arg);
}
