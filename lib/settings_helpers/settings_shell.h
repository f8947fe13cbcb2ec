/// The frame that every settings app runs in: its loop, its scenes, a window on each display with
/// the navigation bar above the back one, Back, the way out to the menu and the thread's signals.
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

#include <atomic>
#include <optional>
#include <span>

#include "applications/services/back_display/back_display.h"
#include "applications/services/desktop/desktop.h"
#include "applications/services/front_display/front_display.h"
#include "applications/services/gui/gui.h"
#include "applications/services/gui/modules/flex_layout.h"
#include "applications/services/gui/modules/nav_bar.h"
#include "applications/services/gui/scene_manager.h"
#include "applications/services/input/input.h"
#include "lib/daxo/daxo.h"
#include "lib/daxo/loop.h"
#include "lib/daxo/mailbox.h"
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

/// The event that a short press of a key sends to the current scene.
struct KeyBinding {
    InputKey key;
    uint32_t event;
};

class Shell : daxo::Pinned {
public:
    /// `scene_context` is the app object that the scenes are made with.
    Shell(const ShellLayout& layout, void* scene_context);
    ~Shell();

    /// Enters `scenes` in one step (scene 0 without), runs until the loop stops, then leaves the
    /// scenes while the app's own members still stand.
    void run(std::span<const uint32_t> scenes = {});
    /// Only until the desktop ends the app, which has asked to leave already.
    void run_without_scene() { loop_.run(); }

    // Events

    /// Any thread; never waits.
    void send(uint32_t event);
    /// An event that outlives the scene. Any thread; never waits.
    void send_app(uint32_t event);
    /// A list's item callback, with the shell as its context: sends the index.
    static void send_index(uint32_t index, void* shell);
    /// A dialog's callback, with the shell as its context: sends the option's event.
    static void send_option(uint8_t option, void* shell);
    /// The events of the dialog's two options. Under the UI lock.
    void set_dialog_events(uint32_t option_0, uint32_t option_1) {
        dialog_events_[0] = option_0;
        dialog_events_[1] = option_1;
    }

    /// Sees the app's events before the scene does, and keeps those it returns true for.
    void set_app_event_handler(daxo::Callback<bool(uint32_t)> handler) { app_events_ = handler; }

    /// For the rest of the scene. Under the UI lock.
    void bind_keys(std::span<const KeyBinding> keys) { keys_ = keys; }

    /// Calls back once after `delay`, unless the scene is left before.
    void run_later(daxo::Milliseconds delay, daxo::Callback<void()> callback);

    // Scenes

    void open(uint32_t scene) { scene_manager_next_scene(scenes_, scene); }
    void replace(uint32_t scene) { scene_manager_replace_current_scene(scenes_, scene); }
    /// Back, as if the key had been pressed.
    void back() { scene_manager_handle_back_event(scenes_); }
    uint32_t current_scene() { return scene_manager_get_current_scene_id(scenes_); }

    /// Returns to the settings menu, with this app's row selected. Like `start_app`, it asks for
    /// nothing once the desktop has said that it replaces the app: the switch's app comes next.
    void leave(const char* appid) { start_app(kMenuAppName, appid); }
    void start_app(const char* name, const char* args = nullptr) {
        if (!is_replaced_) desktop_replace_current_app(desktop_, name, args);
    }

    /// Forgets the keys, the events and the delayed call of the scene that is left.
    void scene_left();

    // The displays

    GuiLock lock() { return GuiLock{gui_}; }
    Gui* gui() const { return gui_; }
    Widget* window(GuiDisplayId display) const { return windows_[display]; }
    Widget* front() const { return windows_[GuiDisplayIdFront]; }
    Widget* back_window() const { return windows_[GuiDisplayIdBack]; }

    /// Frees what the scene made in both windows. Under the UI lock.
    void clear_windows();

    /// Each under the UI lock, which they take.
    void push_location(const char* name);
    void pop_location();
    void show_nav_bar(bool is_visible);

    DaxoEventLoop* loop() const { return loop_; }
    SceneManager* scenes() const { return scenes_; }
    Desktop* desktop() const { return desktop_; }

private:
    struct Event {
        uint32_t event;
        uint32_t epoch;  ///< 0: the app's.
    };

    bool on_input(const InputEvent* input);
    void on_back(const InputKey&) { back(); }
    void on_event(const Event& event);
    bool on_signal(uint32_t signal, void* arg);
    static bool signal_thunk(uint32_t signal, void* arg, void* shell);

    const ShellLayout& layout_;
    daxo::EventLoop loop_;
    daxo::Mailbox<InputKey> backs_;
    daxo::Mailbox<Event> events_;
    std::atomic<uint32_t> epoch_ = 1;
    /// Set by the desktop's thread while this one may be busy in a long call.
    std::atomic<bool> is_replaced_ = false;
    std::span<const KeyBinding> keys_;
    uint32_t dialog_events_[2] = {};
    std::optional<daxo::LoopTimer> later_;
    daxo::Callback<bool(uint32_t)> app_events_;

    daxo::Record<Desktop> desktop_{RECORD_DESKTOP};
    daxo::Record<Gui> gui_{RECORD_GUI};
    daxo::Record<FrontDisplaySrv> front_display_{RECORD_FRONT_DISPLAY};
    daxo::Record<BackDisplaySrv> back_display_{RECORD_BACK_DISPLAY};

    Widget* windows_[GuiDisplayIdMax] = {};
    FlexLayout* back_container_ = nullptr;
    NavBar* nav_bar_ = nullptr;

    daxo::Owned<SceneManager, scene_manager_free> scenes_;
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

/// A settings app's entry: fills the descriptor when the menu asks, else runs the app.
template <typename App, auto Describe>
int32_t entry(void* arg) {
    if (arg) {
        Describe(static_cast<SettingsAppDescriptor*>(arg));
    } else {
        auto* app = new App;
        app->run();
        delete app;
    }
    return 0;
}

}  // namespace settings
