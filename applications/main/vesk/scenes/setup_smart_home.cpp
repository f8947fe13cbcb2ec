// Whether a run drives the smart-home switch. It is stored when the scene is left.
#include "applications/main/vesk/scenes/scenes.h"
#include "applications/services/gui/modules/var_item_list.h"

namespace vesk {

namespace {

struct SetupSmartHomeScene {
    void on_enter() {
        const bool is_enabled = app.timer_preset().app_config.is_smart_home_enabled;
        const auto lock = app.lock();
        for (const GuiDisplayId display : kGuiDisplays) {
            VarItemList* list = var_item_list_alloc(app.window(display));
            item = var_item_list_add_switch(list, "Trigger smart home", nullptr, nullptr);
            var_item_set_value(item, is_enabled);
            widget_set_scrollbar_enabled(var_item_list_get_base(list), true);
        }
    }

    bool on_back() {
        app.pop_location();
        return false;
    }

    void on_exit() {
        // A run from outside has cut in, so the edit was not finished.
        if (app.show_timer_requested) return;
        VeskTimerPreset preset = app.timer_preset();
        {
            const auto lock = app.lock();
            preset.app_config.is_smart_home_enabled = var_item_get_value(item);
        }
        app.set_timer_preset(preset);
    }

    App& app;
    VarItem* item = nullptr;  ///< Either display's: they move in step.
};

}  // namespace

constinit const Scene setup_smart_home_scene = app_scene<SetupSmartHomeScene>();

}  // namespace vesk
