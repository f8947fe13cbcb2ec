// The logo, and the choice between Start and Setup.
#include "applications/main/vesk/scenes/scenes.h"
#include "applications/services/gui/modules/anim_menu.h"
#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/gui/modules/menu.h"

namespace vesk {

namespace {

// Offers Start and Setup on both displays, as an animated menu in front and a plain one on the
// back. The two share the option numbers, and only the front menu reports a choice. Entering also
// resets the display blanking and the priority that a run may have left set. No run begins here:
// Start hands over the settings and opens the scene that leads to it.
enum Option : uint32_t { OptionStart, OptionSetup, OptionCount };

struct StartScene {
    void on_enter() {
        app.set_front_display_blanking(false);
        app.set_priority(false);
        app.show_menu_column();
        build();
        app.start_transition();
    }

    void on_event(uint32_t event) {
        if (event == OptionStart) return start_run();
        if (event != OptionSetup) return;
        // SetupScene::on_back takes this off again.
        app.push_location("SETUP");
        app.open(VeskAppSceneIdSetup);
    }

    /// The way out of the app is the switch.
    bool on_back() { return true; }

    App& app;

private:
    // Takes the lock only for the drawing, and has released it when on_enter starts the
    // transition.
    void build() {
        const auto lock = app.lock();
        Widget* row = flex_layout_get_base(flex_layout_alloc(app.front(), FlexLayoutTypeRow));
        anim_player_set_source(anim_player_alloc(row), app.global_preset().start_anim_path);

        AnimMenu* front = anim_menu_alloc(row);
        anim_menu_set_source(front, "/ext/apps_assets/shared/animations/start_menu_31x16.anim",
                             OptionCount);
        anim_menu_set_callback(front, App::send_index, app.event_context());

        Menu* back = menu_alloc(app.window(GuiDisplayIdBack));
        menu_add_item(back, "Start", nullptr, "/ext/apps_assets/shared/images/start_11x11.image",
                      OptionStart, nullptr, nullptr);
        menu_add_item(back, "Setup", nullptr, "/ext/apps_assets/shared/images/setup_11x11.image",
                      OptionSetup, nullptr, nullptr);
    }

    void start_run() {
        app.show_timer_card();
        app.prepare_transition(VeskTransitionTypeSelect);

        const VeskTimerPreset preset = app.timer_preset();
        // These settings include the theme's name, and the timer scene asks for the theme as soon
        // as it is entered, so they go first.
        app.set_config(preset.app_config);
        const bool is_interval = preset.timer_config.mode == VeskTimerModeInterval;
        // Only an interval run has work and rest times to announce. Infinite and simple runs skip
        // the overview.
        app.open(is_interval ? VeskAppSceneIdOverview : VeskAppSceneIdTimer);
    }
};

}  // namespace

constinit const Scene start_scene = app_scene<StartScene>();

}  // namespace vesk
