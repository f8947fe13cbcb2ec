/// The frame that every settings app runs in: the GUI's scene app (`gui/scene_app.h`), with the
/// navigation bar above the back window, and the way out to the menu.
///
///     struct TimeApp : settings::Shell {
///         TimeApp() : Shell(kLayout, this) {}
///         daxo::Record<Time> time{RECORD_TIME};
///     };
///     constinit const Scene menu_scene = settings::scene<MenuScene, TimeApp>();
///
/// A scene sends itself custom events with `send`: those that wait when it is left are dropped, so
/// a doubled Ok cannot reach the next scene. Event 0, about to exit, is the app's and stays. All
/// calls are for the app's thread unless they say otherwise; widgets are touched under `lock()`.
#pragma once

#include <span>

#include "applications/services/back_display/back_display.h"
#include "applications/services/desktop/desktop.h"
#include "applications/services/front_display/front_display.h"
#include "applications/services/gui/scene_app.h"
#include "lib/daxo/daxo.h"
#include "lib/daxo/out_of_line.h"
#include "lib/daxo/record.h"
#include "lib/settings_helpers/settings_app_descriptor.h"

namespace settings {

/// The first custom event of every settings app: the desktop is about to replace it.
inline constexpr uint32_t kEventAboutToExit = 0;

inline constexpr char kMenuAppName[] = "settings_menu";
inline constexpr char kBackIcon[] = "/ext/apps_assets/settings/images/settings_back_12x12.image";

/// How one app is framed.
struct ShellLayout {
    std::span<const SceneArray> scenes;
    const char* header_text = nullptr;  ///< Beside the navigation bar's image; null for none.
    const char* location = nullptr;     ///< Pushed once; null for none.
    bool shows_nav_bar = true;          ///< Until a scene shows or hides it.
    /// False handles the thread's signals as its loop would: Exit stops it, nothing else is
    /// handled. The shell still notes that the desktop is about to replace the app.
    bool handles_signals = true;
    /// 0: custom events wait without limit. Otherwise at most this many wait, and the rest are
    /// dropped and logged under `tag`: as an error of the text `dropped_event` where there is
    /// one, else as a warning.
    size_t event_limit = 0;
    const char* dropped_event = nullptr;
    /// The same for short presses of Back.
    size_t back_limit = 0;
    const char* dropped_back = nullptr;
    const char* tag = "Settings";
};

using KeyBinding = gui::KeyBinding;

/// The scene app's frame of a settings app: the navigation bar with the settings' icon above the
/// back window.
gui::SceneAppLayout scene_app_layout(const ShellLayout& layout);

/// The settings apps' frame on the GUI's scene app: the navigation bar with the settings' icon,
/// the dialogs' events, and the way back to the menu.
class Shell : public gui::SceneApp {
public:
    /// `scene_context` is the app object that the scenes are made with.
    Shell(const ShellLayout& layout, void* scene_context);

    /// Only until the desktop ends the app, which has asked to leave already.
    void run_without_scene() { run_loop(); }

    /// A dialog's callback, with the shell as its context: sends the option's event.
    static void send_option(uint8_t option, void* shell);
    /// The events of the dialog's two options. Under the UI lock.
    void set_dialog_events(uint32_t option_0, uint32_t option_1) {
        dialog_events_[0] = option_0;
        dialog_events_[1] = option_1;
    }

    /// Returns to the settings menu, with this app's row selected. Like `start_app`, it asks for
    /// nothing once the desktop has said that it replaces the app: the switch's app comes next.
    void leave(const char* appid) { start_app(kMenuAppName, appid); }
    void start_app(const char* name, const char* args = nullptr) {
        if (!is_replaced()) desktop_replace_current_app(desktop_, name, args);
    }

    Desktop* desktop() const { return desktop_; }

private:
    uint32_t dialog_events_[2] = {};

    daxo::Record<Desktop> desktop_{RECORD_DESKTOP};
    daxo::Record<FrontDisplaySrv> front_display_{RECORD_FRONT_DISPLAY};
    daxo::Record<BackDisplaySrv> back_display_{RECORD_BACK_DISPLAY};
};

/// Makes a `Scene` of a struct that begins with `App& app` and has
///
///     void on_enter();
///     bool on_event(uint32_t event);  // Optional; true when consumed.
///     bool on_back();                 // Optional; true when consumed. Without: not consumed.
///     void on_exit();                 // Optional.
template <typename T, typename App>
consteval Scene scene() {
    struct Adapter {
        void on_enter() { scene.on_enter(); }

        bool on_event(const SceneManagerEvent& event) {
            if (event.type == SceneManagerEventTypeBack) {
                if constexpr (requires { &T::on_back; }) return scene.on_back();
                return false;
            }
            if (event.type != SceneManagerEventTypeCustom) return false;
            if constexpr (requires { &T::on_event; }) return scene.on_event(event.event);
            return false;
        }

        void on_exit() {
            if constexpr (requires { &T::on_exit; }) scene.on_exit();
            app.scene_left();
        }

        App& app;
        T scene{app};
    };
    return scene_class<Adapter, App>();
}

/// Runs a settings app on its own thread. Out of line, so that the stack report can tell the
/// menu's call of an entry, which only fills a descriptor, from the app's own.
template <typename App>
DAXO_OUT_OF_LINE void run_app() {
    auto* app = new App;
    app->run();
    delete app;
}

/// A settings app's entry: fills the descriptor when the menu asks, else runs the app.
template <typename App, auto Describe>
int32_t entry(void* arg) {
    if (arg) {
        Describe(static_cast<SettingsAppDescriptor*>(arg));
    } else {
        run_app<App>();
    }
    return 0;
}

}  // namespace settings
