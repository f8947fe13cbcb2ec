/// The apps menu as its scenes see it. For the app's thread, without the UI lock, unless said.
#pragma once

#include <string>
#include <vector>

#include "applications/services/gui/scene_app.h"
#include "lib/daxo/daxo.h"

namespace apps_menu {

inline constexpr size_t kActiveApplicationSize = 33;

struct AppsMenuSettings {
    char active_application[kActiveApplicationSize];
};

bool settings_load(AppsMenuSettings* settings);
bool settings_save(const AppsMenuSettings* settings);
void set_active_application(AppsMenuSettings* settings, const char* app_id);
void reset_active_application(AppsMenuSettings* settings);
bool has_active_application(const AppsMenuSettings* settings);

enum Mode : uint8_t { ModeShowMenu, ModeResume, ModeMax };

/// Reads and clears the launcher's request to forget.
Mode get_mode();

/// Hands over to the launcher; true when the desktop took the request.
bool start_application(const char* app_id, Mode mode);

enum SceneId : uint32_t { SceneIdStart, SceneIdMain, SceneIdEmpty, SceneIdMax };

/// 0 to 255 are the indexes of listed apps.
enum CustomEvent : uint32_t {
    CustomEventIndexMax = 255,
    CustomEventLaunchMain = 256,
    CustomEventAboutToExit = 257,
};

/// The menu on the GUI's scene app.
class AppsMenu : public gui::SceneApp {
public:
    explicit AppsMenu(const AppsMenuSettings& settings);

    /// Runs from the start scene, or from the list when `mode` shows the menu.
    void run(Mode mode);

    AppsMenuSettings settings;
};

extern const Scene start_scene;
extern const Scene main_scene;
extern const Scene empty_scene;

}  // namespace apps_menu
