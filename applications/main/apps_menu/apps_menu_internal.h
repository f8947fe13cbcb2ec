/// The apps menu as its scenes see it. For the app's thread, without the UI lock, unless said.
#pragma once

#include <string>
#include <vector>

#include "applications/services/gui/gui.h"
#include "applications/services/gui/modules/flex_layout.h"
#include "applications/services/gui/modules/nav_bar.h"
#include "applications/services/gui/scene_manager.h"
#include "applications/services/input/input.h"
#include "lib/daxo/daxo.h"
#include "lib/daxo/mailbox.h"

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

class AppsMenu : daxo::Pinned {
public:
    AppsMenu(Mode mode, const AppsMenuSettings& settings);
    ~AppsMenu();

    void run() { loop_.run(); }

    /// Any thread; never waits. A full queue drops the event with a log line.
    void send(uint32_t event);
    static void send_index(uint32_t index, void* menu);

    GuiLock lock() { return GuiLock{gui_}; }
    Gui* gui() const { return gui_; }
    DaxoEventLoop* loop() const { return loop_; }
    SceneManager* scenes() const { return scenes_; }
    Widget* front_window() const { return front_window_; }
    Widget* back_window() const { return back_window_; }
    void set_nav_bar_visible(bool is_visible);

    AppsMenuSettings settings;

private:
    bool on_gui_input(const InputEvent* event);
    void on_input(InputEvent& event);
    void on_event(uint32_t& event);
    static bool on_signal(uint32_t signal, void* argument, void* context);

    daxo::Record<Gui> gui_{RECORD_GUI};
    daxo::EventLoop loop_;
    daxo::Mailbox<InputEvent> input_{loop_, daxo::bind<&AppsMenu::on_input>(this),
                                     daxo::keep_at_most(8)};
    daxo::Mailbox<uint32_t> events_{loop_, daxo::bind<&AppsMenu::on_event>(this),
                                    daxo::keep_at_most(8)};
    daxo::Owned<SceneManager, scene_manager_free> scenes_;

    Widget* front_window_ = nullptr;
    FlexLayout* back_container_ = nullptr;
    NavBar* back_nav_bar_ = nullptr;
    Widget* back_window_ = nullptr;
};

extern const Scene start_scene;
extern const Scene main_scene;
extern const Scene empty_scene;

}  // namespace apps_menu
