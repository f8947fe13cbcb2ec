#include "applications/services/gui/scene_app.h"

#include <string>

#include "tests/unit/harness/screen.h"

namespace {

using namespace std::chrono_literals;

enum SceneId : uint32_t { SceneIdA, SceneIdB };
enum Event : uint32_t { EventOk = 1, EventStale, EventApp };

struct TraceApp;

template <char Name>
struct TracedScene {
    void on_enter();
    bool on_event(const SceneManagerEvent& event);
    void on_exit();

    TraceApp& app;
};

constexpr gui::KeyBinding kOkKey[] = {{InputKeyOk, EventOk}};
constinit const Scene kA = scene_class<TracedScene<'A'>, TraceApp>();
constinit const Scene kB = scene_class<TracedScene<'B'>, TraceApp>();
constexpr SceneArray kScenes[] = {&kA, &kB};
constexpr gui::SceneAppLayout kLayout{
    .scenes = kScenes,
    .takes_signals = false,
    .tag = "SceneAppTest",
};

struct TraceApp : gui::SceneApp {
    explicit TraceApp(std::string& trace, const gui::SceneAppLayout& layout = kLayout)
        : SceneApp(layout, this), trace(trace) {
        set_back_handler(daxo::bind<&TraceApp::on_last_back>(this));
    }

    void on_last_back() {
        trace += "end";
        stop();
    }

    std::string& trace;
};

template <char Name>
void TracedScene<Name>::on_enter() {
    app.trace += {'+', Name, ' '};
    const GuiLock lock = app.lock();
    app.bind_keys(kOkKey);
}

template <char Name>
bool TracedScene<Name>::on_event(const SceneManagerEvent& event) {
    if (event.type != SceneManagerEventTypeCustom) return false;
    app.trace += Name + std::to_string(event.event) + ' ';
    if (event.event == EventOk) {
        // Both wait until this scene has been left: only the app's event reaches the next one.
        app.send(EventStale);
        app.send_app(EventApp);
        app.open(SceneIdB);
    }
    return true;
}

template <char Name>
void TracedScene<Name>::on_exit() {
    app.trace += {'-', Name, ' '};
    app.scene_left();
}

// Ok is bound to an event of the scene; Back walks down the scenes, and out of the last one it
// reaches the app, which ends. Where the layout lets events outlive their scene, the one that A
// sent before it was left reaches B too.
TEST(SceneApp, KeysReachTheSceneThatBoundThemAndBackLeavesTheLastOne) {
    static constexpr gui::SceneAppLayout kOutliving{
        .scenes = kScenes, .takes_signals = false, .events_outlive_scene = true};
    const struct {
        const gui::SceneAppLayout& layout;
        const char* after_ok;
    } cases[] = {
        {kLayout, "+A A1 -A +B B3 "},
        {kOutliving, "+A A1 -A +B B2 B3 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.after_ok);
        test::Screen screen;
        std::string trace;
        test::Thread app([&] { TraceApp{trace, c.layout}.run(); });
        EXPECT_TRUE(screen.wait_until([&] { return trace == "+A "; })) << trace;

        screen.press(InputKeyOk);
        EXPECT_TRUE(screen.wait_until([&] { return trace == c.after_ok; })) << trace;

        screen.press(InputKeyBack);
        screen.press(InputKeyBack);
        EXPECT_TRUE(screen.wait_until([&] { return trace.ends_with("end"); })) << trace;
        app.join();
        EXPECT_EQ(trace, std::string{c.after_ok} + "-B +A -A end");
    }
}

// The windows come with the first start and go with the app: one made and ended without running
// touches neither display, and a start before the run makes no second pair.
TEST(SceneApp, MakesItsWindowsOnceWhenStartedAndFreesThemAtItsEnd) {
    test::Screen screen;
    std::string trace;
    test::Thread app([&] {
        { TraceApp{trace}; }
        TraceApp started{trace};
        started.start();
        // The layout has no navigation bar: what would change one leaves the windows alone.
        started.push_location("A");
        started.show_nav_bar(started.lock(), false);
        started.pop_location();
        started.run();
    });
    EXPECT_TRUE(screen.wait_until([&] { return trace == "+A "; })) << trace;
    for (const GuiDisplayId display : kGuiDisplays) {
        EXPECT_EQ(lv_obj_get_child_count(screen.root(display)), 1u) << display;
    }

    screen.press(InputKeyBack);
    EXPECT_TRUE(screen.wait_until([&] { return trace.ends_with("end"); })) << trace;
    app.join();
    EXPECT_EQ(trace, "+A -A end");
    for (const GuiDisplayId display : kGuiDisplays) {
        EXPECT_EQ(lv_obj_get_child_count(screen.root(display)), 0u) << display;
    }
}

}  // namespace
