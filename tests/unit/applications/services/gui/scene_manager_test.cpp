/*
 * Checks the order in which the scene manager enters, leaves and destroys scenes. The traced
 * scenes append a mark to one string in App for each such step, and the tests compare that string
 * with the expected sequence. In a trace, "+C2" is the second entry of C, "-C" its exit and "~C"
 * its destruction.
 */
#include "applications/services/gui/scene_manager.h"

#include "tests/unit/harness/kernel.h"

namespace {

struct App {
    // Empties the trace as well, so the next comparison covers only the steps made since.
    std::string take_trace() { return std::exchange(trace, ""); }

    std::string trace;
    bool keeps_back = false;
};

template <char Name>
struct TracedScene {
    ~TracedScene() { app.trace += {'~', Name}; }

    // The count lives in the scene object, so a "2" proves that the object outlived its first
    // exit. It is a single digit, which holds for up to nine visits.
    void on_enter() { app.trace += {'+', Name, char('0' + ++visits)}; }
    void on_exit() { app.trace += {'-', Name}; }
    bool on_event(const SceneManagerEvent& event) {
        // A custom event is taken only if its number is the scene's own letter, which shows which
        // scene received it.
        return event.type == SceneManagerEventTypeBack ? app.keeps_back : event.event == Name;
    }

    App& app;
    int visits = 0;
};

// The ids are indexes into kScenes, so both must keep the same order.
enum : uint32_t { A, B, C, Plain };
constexpr Scene kA = scene_class<TracedScene<'A'>, App>();
constexpr Scene kB = scene_class<TracedScene<'B'>, App>();
constexpr Scene kC = scene_class<TracedScene<'C'>, App>();
constexpr Scene kPlain{
    .enter_callback = [](void* app) { static_cast<App*>(app)->trace += "+plain"; },
    .data_size = sizeof(int),
};
constexpr SceneArray kScenes[] = {&kA, &kB, &kC, &kPlain};

struct Scenes : testing::Test {
    void SetUp() override { manager.reset(scene_manager_alloc(kScenes, std::size(kScenes), &app)); }
    void TearDown() override { manager.reset(); }

    // Declared before the manager and so destroyed after it: the destructors of the scenes still
    // write to this trace.
    App app;
    daxo::Owned<SceneManager, scene_manager_free> manager;
};

TEST_F(Scenes, EmptyStackRefusesEverything) {
    EXPECT_EQ(scene_manager_get_current_scene_id(manager), 0xFFFFFFFF);
    EXPECT_FALSE(scene_manager_handle_custom_event(manager, 'A'));
    EXPECT_FALSE(scene_manager_handle_back_event(manager));
    EXPECT_FALSE(scene_manager_replace_current_scene(manager, A));
    EXPECT_FALSE(scene_manager_search_and_switch_to_previous_scene(manager, A));
    EXPECT_EQ(app.trace, "");
}

TEST_F(Scenes, BackWalksDownTheStackUnlessTheSceneKeepsIt) {
    scene_manager_next_scene(manager, C);
    const uint32_t ids[] = {A, B};
    // Only the last id is entered. A goes onto the stack unseen, and its first visit comes when
    // Back uncovers it.
    scene_manager_next_scenes(manager, ids, 2);
    EXPECT_EQ(app.take_trace(), "+C1-C+B1");
    EXPECT_TRUE(scene_manager_handle_custom_event(manager, 'B'));
    EXPECT_FALSE(scene_manager_handle_custom_event(manager, 'A'));

    app.keeps_back = true;
    EXPECT_TRUE(scene_manager_handle_back_event(manager));
    app.keeps_back = false;
    EXPECT_TRUE(scene_manager_handle_back_event(manager));
    EXPECT_TRUE(scene_manager_handle_back_event(manager));
    // C is the last scene: it is left, hence the final "-C", but the false tells the caller that
    // nothing is below.
    EXPECT_FALSE(scene_manager_handle_back_event(manager));
    EXPECT_EQ(app.take_trace(), "-B+A1-A+C2-C");
}

TEST_F(Scenes, SearchFindsTheNearestSceneBelowTheCurrentOne) {
    const uint32_t ids[] = {A, B, A, B, C};
    scene_manager_next_scenes(manager, ids, 5);
    // The current scene does not count as its own predecessor, though C is on the stack.
    EXPECT_FALSE(scene_manager_has_previous_scene(manager, C));
    EXPECT_FALSE(scene_manager_search_and_switch_to_previous_scene(manager, C));
    // The stack A B A B C is cut to A B A. The scenes passed over are neither entered nor left.
    EXPECT_TRUE(scene_manager_search_and_switch_to_previous_scene(manager, A));
    EXPECT_TRUE(scene_manager_has_previous_scene(manager, A));
    // Replacing swaps the top alone, A B A to A B C, so the step back after it lands on B.
    EXPECT_TRUE(scene_manager_replace_current_scene(manager, C));
    EXPECT_TRUE(scene_manager_previous_scene(manager));
    manager.reset();
    EXPECT_EQ(app.trace, "+C1-C+A1-A+C2-C+B1-B~A~B~C");
}

TEST_F(Scenes, PlainSceneGetsTheAppAndDataThatLast) {
    scene_manager_next_scene(manager, Plain);
    EXPECT_EQ(app.trace, "+plain");
    // The data starts as zero; the 7 left here must still be there after A has come and gone.
    EXPECT_EQ(std::exchange(*static_cast<int*>(scene_manager_get_scene_data(manager, Plain)), 7),
              0);
    scene_manager_next_scene(manager, A);
    // The data can be had only while its scene is the current one. Each death test runs in a child
    // process, so the stack here stays as it was.
    EXPECT_DEATH(scene_manager_get_scene_data(manager, Plain), "CRASH");
    // The table has four scenes, so 3 is the highest id.
    EXPECT_DEATH(scene_manager_next_scene(manager, 4), "CRASH");
    scene_manager_previous_scene(manager);
    EXPECT_EQ(*static_cast<int*>(scene_manager_get_scene_data(manager, Plain)), 7);
}

}  // namespace
