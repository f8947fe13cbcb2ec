/// The frame of an app that shows scenes on both displays: its loop, its scenes, a window on each
/// display (on the back one below a navigation bar, where it has one), the keys, Back, custom
/// events that never wait, and the thread's signals. An app derives from it and keeps what only it
/// does; docs/gui.md shows one.
///
/// The constructors only set members; the windows are made by `start`, which `run` and `run_loop`
/// call first, so that the GUI's deep calls stand on no constructor's frame.
///
/// A scene sends itself custom events with `send`: those that wait when it is left are dropped, so
/// a doubled Ok cannot reach the next scene, unless the layout lets every event outlive the scene.
/// `send_app` sends one that outlives the scene. All
/// calls are for the app's thread unless they say otherwise; widgets are touched under `lock()`.
#pragma once

#include <atomic>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>

#include "applications/services/gui/gui.h"
#include "applications/services/gui/modules/flex_layout.h"
#include "applications/services/gui/modules/nav_bar.h"
#include "applications/services/gui/scene_manager.h"
#include "applications/services/input/input.h"
#include "lib/daxo/daxo.h"
#include "lib/daxo/loop.h"
#include "lib/daxo/mailbox.h"
#include "lib/daxo/record.h"

namespace gui {

/// Space around or inside a widget, in pixels.
struct Edges {
    int32_t left;
    int32_t right;
    int32_t top;
    int32_t bottom;
};

/// The navigation bar above the back window.
struct NavBarLook {
    const char* header_image;
    const char* header_text = nullptr;  ///< Beside the image; null for none.
    const char* location = nullptr;     ///< Pushed once; null for none.
    int32_t height;
    std::optional<Edges> padding;  ///< The theme's where not given.
    std::optional<Edges> margin;
    int32_t spacing = 0;  ///< Between the bar and the window below it.
    bool is_visible = true;
};

/// The length of an app's bounded queues, and what a full one logs.
inline constexpr size_t kQueueLength = 8;
inline constexpr char kDroppedEvent[] = "Failed to put an item into event queue.";
inline constexpr char kDroppedInput[] = "Failed to put an item into input queue.";

/// How many custom events and Back presses may wait.
struct QueueBounds {
    /// 0: custom events wait without limit. Otherwise at most this many wait, and the rest are
    /// dropped and logged under `tag`: as an error of the text `dropped_event` where there is
    /// one, else as a warning.
    size_t event_limit = 0;
    const char* dropped_event = nullptr;
    /// The same for short presses of Back.
    size_t back_limit = 0;
    const char* dropped_back = nullptr;
};

/// Queues of `kQueueLength`, for an app whose posters may hold a lock that its thread needs: a full
/// queue is not waited on, and what it drops is logged as an error of `kDroppedEvent`, or of
/// `dropped_back` for Back.
constexpr QueueBounds bounded_queues(const char* dropped_back = kDroppedEvent) {
    return {kQueueLength, kDroppedEvent, kQueueLength, dropped_back};
}

/// How one app is framed.
struct SceneAppLayout {
    std::span<const SceneArray> scenes;
    GuiLayerId layer = GuiLayerIdMain;
    std::optional<NavBarLook> nav_bar;  ///< Without: the back window fills the display.
    std::optional<Color> window_color;  ///< Of both windows; the theme's where not given.
    /// Consumes every key, so that no layer below sees one while the app shows.
    bool takes_every_key = false;
    /// The app takes the thread's signals: Exit stops the loop, and the desktop's notice that it
    /// replaces the app is noted (`is_replaced`). Otherwise the loop sees to Exit alone.
    bool takes_signals = true;
    /// With the signals: the notice reaches the app as the event `about_to_exit_event`, which
    /// outlives the scene. Without, the signal is left unhandled.
    bool sends_about_to_exit = true;
    uint32_t about_to_exit_event = 0;
    QueueBounds queues;
    /// The events that `send` posts outlive the scene that sends them, as those of `send_app`.
    bool events_outlive_scene = false;
    /// Back waits in the queue of the custom events, and so keeps its order with them.
    bool back_keeps_event_order = false;
    /// `send_index` drops the indexes from this one on.
    uint32_t index_limit = UINT32_MAX;
    const char* tag = "SceneApp";
};

/// The event that a short press of a key sends to the current scene.
struct KeyBinding {
    InputKey key;
    uint32_t event;
};

/// The windows that a layout frames on its layer's roots, as a scene app shows them.
struct SceneWindows {
    Widget* windows[GuiDisplayIdMax] = {};
    FlexLayout* back_container = nullptr;  ///< The bar over the back window; null without a bar.
    NavBar* nav_bar = nullptr;
};

/// Under the UI lock.
SceneWindows scene_windows_alloc(const SceneAppLayout& layout, Widget* front_root,
                                 Widget* back_root);
void scene_windows_free(const SceneWindows& windows);

class SceneApp : daxo::Pinned {
public:
    /// `scene_context` is the app object that the scenes are made with.
    SceneApp(const SceneAppLayout& layout, void* scene_context);
    /// With a layout that `make` returns, made in place.
    template <typename Make>
    requires std::is_invocable_r_v<SceneAppLayout, Make> SceneApp(Make make, void* scene_context)
        : layout_(make()),
          backs_(loop_, daxo::bind<&SceneApp::on_back>(this), limit(layout_.queues.back_limit)),
          events_(loop_, daxo::bind<&SceneApp::on_event>(this), limit(layout_.queues.event_limit)) {
        prepare(scene_context);
    }
    ~SceneApp();

    /// Makes the windows and takes the layer's keys; once only. An app that builds on the windows
    /// or enters scenes before its loop runs calls it first.
    void start();

    /// Enters `scenes` in one step (scene 0 without), runs until the loop stops, then leaves the
    /// scenes while the app's own members still stand.
    void run(std::span<const uint32_t> scenes = {}) {
        static constexpr uint32_t kFirst = 0;
        start();
        enter(scenes.empty() ? std::span{&kFirst, 1} : scenes);
        daxo_event_loop_run(loop_);
        // The scenes go while what they use still stands.
        leave_scenes();
    }
    /// Enters `scenes` in one step: the others are entered on the way back. After `start`.
    void enter(std::span<const uint32_t> scenes) {
        scene_manager_next_scenes(scenes_, scenes.data(), scenes.size());
    }
    /// Only the loop, until it stops.
    void run_loop() {
        start();
        daxo_event_loop_run(loop_);
    }
    /// Exits the current scene and forgets them all.
    void leave_scenes() { scenes_.reset(); }
    /// Any thread.
    void stop() { daxo_event_loop_stop(loop_); }

    // Events

    /// Any thread; never waits.
    void send(uint32_t event);
    /// With a value of at most 8 bytes, which the scene reads with `event_value`.
    template <typename Value>
    requires std::is_trivially_copyable_v<Value> &&
        (sizeof(Value) <= sizeof(uint64_t)) void send_with(uint32_t event, const Value& value) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof(Value));
        post({event, scene_epoch(), bits});
    }
    /// What came with the event that is being handled.
    template <typename Value>
    requires std::is_trivially_copyable_v<Value> &&(sizeof(Value) <= sizeof(uint64_t)) Value
        event_value() const {
        Value value;
        std::memcpy(&value, &event_value_, sizeof(Value));
        return value;
    }
    /// Drops the scene's custom events that wait. Any thread.
    void drop_waiting_events() { ++epoch_; }
    /// An event that outlives the scene. Any thread; never waits.
    void send_app(uint32_t event);
    /// A list's item callback, with `event_context()` as its context: sends the index.
    static void send_index(uint32_t index, void* app);
    /// The same for a dialog's options.
    static void send_option_index(uint8_t index, void* app);
    /// This app as the callbacks above take it: an app's own address can differ where it has
    /// other bases.
    void* event_context() { return this; }

    /// Sees the app's events before the scene does, and keeps those it returns true for.
    void set_app_event_handler(daxo::Callback<bool(uint32_t)> handler) { app_events_ = handler; }
    /// Runs on the GUI thread, under the UI lock: sees every key first, and keeps those it returns
    /// true for. Takes the UI lock.
    void set_input_handler(daxo::Callback<bool(const InputEvent*)> handler);
    /// Lets go of the handler before the app takes down what it uses. Takes the UI lock.
    void drop_input_handler() { set_input_handler({}); }
    /// Called when Back leaves the last scene, or none is left to take it.
    void set_back_handler(daxo::Callback<void()> handler) { back_unhandled_ = handler; }

    /// For the rest of the scene. Under the UI lock.
    void bind_keys(std::span<const KeyBinding> keys) { keys_ = keys; }

    /// Calls back once after `delay`, unless the scene is left before.
    void run_later(daxo::Milliseconds delay, daxo::Callback<void()> callback);

    // Scenes

    /// After `start`.
    void open(uint32_t scene) { scene_manager_next_scene(scenes_, scene); }
    void replace(uint32_t scene) { scene_manager_replace_current_scene(scenes_, scene); }
    /// Back, as if the key had been pressed: it waits in the queue, so that a scene's handler that
    /// asks for it has returned before the scenes move. Any thread.
    void back();
    uint32_t current_scene() { return scene_manager_get_current_scene_id(scenes_); }

    /// Forgets the keys, the events and the delayed call of the scene that is left.
    void scene_left();

    /// Whether the desktop has said that it replaces the app. Any thread.
    bool is_replaced() const { return is_replaced_; }

    // The displays

    GuiLock lock() { return GuiLock{gui_}; }
    Gui* gui() const { return gui_; }
    Widget* window(GuiDisplayId display) const { return windows_.windows[display]; }
    Widget* front() const { return windows_.windows[GuiDisplayIdFront]; }
    Widget* back_window() const { return windows_.windows[GuiDisplayIdBack]; }
    /// Null without one.
    NavBar* nav_bar() const { return windows_.nav_bar; }

    /// Frees what the scene made in both windows. Under the UI lock.
    void clear_windows();

    /// Each under the UI lock, which they take. Without a navigation bar they do nothing.
    void push_location(const char* name);
    void pop_location();
    /// Under the UI lock, held by the caller with what the scene shows beside the bar, so that no
    /// frame shows the one without the other. Without a navigation bar it does nothing.
    void show_nav_bar(const GuiLock& held, bool is_visible);

    DaxoEventLoop* loop() const { return loop_; }
    SceneManager* scenes() const { return scenes_; }

private:
    /// 0: without limit.
    static daxo::MailboxLimit limit(size_t length) {
        return length ? daxo::keep_at_most(length) : daxo::kKeepAll;
    }

    struct Event {
        uint32_t event;
        uint32_t epoch;  ///< 0: the app's; `kBackEpoch`: Back.
        uint64_t value;
    };
    static constexpr uint32_t kBackEpoch = UINT32_MAX;

    /// The epoch that `send` gives an event: 0, the app's, where events outlive the scene.
    uint32_t scene_epoch() const { return layout_.events_outlive_scene ? 0 : epoch_.load(); }
    /// Any thread; never waits: a full queue drops the event with a log line.
    void post(const Event& event);

    void prepare(void* scene_context);
    bool on_input(const InputEvent* input);
    void on_back(const InputKey&) { take_back(); }
    void take_back();
    void on_event(const Event& event);
    bool on_signal(uint32_t signal, void* arg);
    static bool signal_thunk(uint32_t signal, void* arg, void* app);

    const SceneAppLayout layout_;
    daxo::EventLoop loop_;
    daxo::Mailbox<InputKey> backs_;
    daxo::Mailbox<Event> events_;
    std::atomic<uint32_t> epoch_ = 1;
    uint64_t event_value_ = 0;
    /// Set by the desktop's thread while this one may be busy in a long call.
    std::atomic<bool> is_replaced_ = false;
    std::span<const KeyBinding> keys_;
    std::optional<daxo::LoopTimer> later_;
    daxo::Callback<bool(uint32_t)> app_events_;
    daxo::Callback<bool(const InputEvent*)> input_;
    daxo::Callback<void()> back_unhandled_;

    daxo::Record<Gui> gui_{RECORD_GUI};

    SceneWindows windows_;

    daxo::Owned<SceneManager, scene_manager_free> scenes_;
};

}  // namespace gui
