// The setup menu. Like the lists behind it, it is built on both displays, and both get every key.
#include "applications/main/vesk/scenes/scenes.h"
#include "applications/services/gui/modules/menu.h"

namespace vesk {

namespace {

// Builds one menu per display from a single table and opens the scene of the chosen row. Only the
// front menu has a callback, as a key that reaches both would otherwise be reported twice. The
// event is the row's index, which leads back into the table.
struct Item {
    const char* label;
    const char* icons[GuiDisplayIdMax];
    const char* location;
    VeskAppSceneId scene;
};

// The order matters: a row's position is its event number and also selects its entry in
// sub_labels. Icons are indexed by display.
constexpr Item kItems[] = {
    {"Timer",
     {"/ext/apps_assets/vesk/images/hourglass_8x8.image",
      "/ext/apps_assets/vesk/images/hourglass_11x11.image"},
     "TIMER",
     VeskAppSceneIdSetupTimer},
    {"Theme",
     {"/ext/apps_assets/vesk/images/palette_8x8.image",
      "/ext/apps_assets/vesk/images/palette_11x11.image"},
     "THEME",
     VeskAppSceneIdSetupTheme},
    {"Smart home",
     {"/ext/apps_assets/vesk/images/smart_home_8x8.image",
      "/ext/apps_assets/vesk/images/smart_home_11x11.image"},
     "SMART HOME",
     VeskAppSceneIdSetupSmartHome},
};

struct SetupScene {
    void on_enter() {
        const VeskTimerPreset preset = app.timer_preset();
        // A new row in kItems needs an entry here too. The compiler would fill a missing one with
        // null and not complain.
        const char* const sub_labels[std::size(kItems)] = {
            vesk_timer_get_mode_names()[preset.timer_config.mode],
            "",
            preset.app_config.is_smart_home_enabled ? "On" : "Off",
        };

        const auto lock = app.lock();
        for (const GuiDisplayId display : kGuiDisplays) {
            Menu* menu = menu_alloc(app.window(display));
            const auto callback = display == GuiDisplayIdFront ? App::send_index : nullptr;
            for (uint32_t i = 0; i < std::size(kItems); ++i) {
                menu_add_item(menu, kItems[i].label, sub_labels[i], kItems[i].icons[display], i,
                              callback, app.event_context());
            }
            menu_set_selected_item_index(menu, menu_idx);
            widget_set_scrollbar_enabled(menu_get_base(menu), true);
        }
    }

    void on_event(uint32_t event) {
        // Other events come through here as well, so a number past the last row must not reach the
        // table.
        if (event >= std::size(kItems)) return;
        menu_idx = event;
        // Each scene behind the menu pops this again when it is left by Back.
        app.push_location(kItems[event].location);
        app.open(kItems[event].scene);
    }

    bool on_back() {
        // The next visit from Start begins at the top row. The pop belongs to the "SETUP" that
        // StartScene pushed.
        menu_idx = 0;
        app.pop_location();
        return false;
    }

    App& app;
    uint32_t menu_idx = 0;  ///< The row to come back to.
};

}  // namespace

constinit const Scene setup_scene = app_scene<SetupScene>();

}  // namespace vesk
