/// The settings menu's frame and its list on each display, for its main scene and for any code
/// that shows the menu without running the app. Under the UI lock, except the layout.
#pragma once

#include <span>

#include "applications/services/gui/modules/menu.h"
#include "lib/settings_helpers/settings_shell.h"

namespace settings_menu {

inline constexpr char kTitle[] = "SETTINGS";

/// The title card comes first, so the navigation bar waits for the list.
constexpr settings::ShellLayout layout(std::span<const SceneArray> scenes) {
    return {.scenes = scenes, .header_text = kTitle, .shows_nav_bar = false, .tag = "SettingsMenu"};
}

/// One settings app's row, as the app describes itself (`SettingsAppDescriptor`).
struct Row {
    const char* front_title;
    const char* back_title;
    const char* extra;
    const char* front_icon;
    const char* back_icon;
    uint32_t index;  ///< Given to `chosen`.
};

/// The list of `rows` on one display's window, `selected` focused, with a scroll bar. Only the
/// front's rows call `chosen`, which may be null.
Menu* list_alloc(Widget* window, GuiDisplayId display, std::span<const Row> rows, uint32_t selected,
                 MenuItemCallback chosen, void* context);

}  // namespace settings_menu
