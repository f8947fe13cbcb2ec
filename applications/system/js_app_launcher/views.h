/// What the launcher's scenes show before a script draws: the Start or Setup choice, and the
/// loading screen while the script starts. Under the UI lock.
#pragma once

#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/gui/modules/dialog.h"
#include "applications/services/gui/modules/flex_box.h"
#include "applications/services/gui/modules/label.h"
#include "applications/services/gui/modules/menu.h"
#include "applications/services/gui/scene_app.h"

namespace js_app_launcher {

inline constexpr char kNavBarHeaderImage[] =
    "/ext/apps_assets/shared/images/apps_menu_back_12x12.image";

/// The navigation bar over the back window, with the app's name where there is an app.
constexpr gui::NavBarLook nav_bar_look(const char* app_name) {
    return {.header_image = kNavBarHeaderImage,
            .location = app_name,
            .height = 14,
            .margin = gui::Edges{1, 0, 0, 2}};
}

/// The options' indexes, as `chosen` gets them.
inline constexpr uint32_t kOptionStart = 0;
inline constexpr uint32_t kOptionSetup = 1;

/// Start and Setup: a dialog on the front, whose options call `chosen`, and a menu of the two on
/// the back.
struct Choice {
    Dialog* front;
    Menu* back;
};

Choice choice_alloc(Widget* front, Widget* back, const char* front_icon, const char* name,
                    DialogCallback chosen, void* context);
void choice_free(const Choice& choice);

/// A spinner beside its label on the front, above it on the back.
struct Loading {
    FlexBox* flex = nullptr;
    Label* label = nullptr;
    AnimPlayer* spinner = nullptr;
};

Loading loading_alloc(Widget* window, GuiDisplayId display);
/// Does nothing to one that was never made.
void loading_free(Loading& loading);

}  // namespace js_app_launcher
