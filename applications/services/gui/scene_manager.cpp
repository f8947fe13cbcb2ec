/*
 * Keeps a stack of scene ids over a table of scene objects and calls a scene's callbacks as the
 * top of the stack changes. Moves between scenes all end in SceneManager::go, which exits the old
 * top, rewrites the stack and enters the new top; the public functions only work out how much of
 * the stack to keep and what to push. Events go to the top scene alone, and a Back that it does
 * not consume pops it.
 */
#include "applications/services/gui/scene_manager.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "lib/daxo/daxo.h"

namespace {

/// A scene with its data.
class SceneInstance {
public:
    // Keeps a reference to the table's entry, which must therefore outlive the manager. Callbacks
    // get the app as their context, or the scene's own data where construct is set.
    SceneInstance(const Scene& scene, void* app) : scene_(scene), context_(app) {
        if (scene.data_size > 0) data_ = std::make_unique<std::byte[]>(scene.data_size);
        if (!scene.construct) return;
        scene.construct(data(), app);
        context_ = data();
    }
    // A move leaves the data at their heap address, so context_ stays valid, and empties the
    // source's data_, so destruct runs once.
    SceneInstance(SceneInstance&&) = default;
    ~SceneInstance() {
        if (data_ && scene_.destruct) scene_.destruct(data());
    }

    void* data() const { return data_.get(); }

    void enter() const {
        if (scene_.enter_callback) scene_.enter_callback(context_);
    }
    void exit() const {
        if (scene_.exit_callback) scene_.exit_callback(context_);
    }
    bool handle(const SceneManagerEvent& event) const {
        return scene_.event_callback && scene_.event_callback(&event, context_);
    }

private:
    const Scene& scene_;
    void* context_;
    std::unique_ptr<std::byte[]> data_;
};

}  // namespace

struct SceneManager {
    void check_id(uint32_t id) const { daxo_check(id < scenes.size()); }

    bool send(const SceneManagerEvent& event) const {
        return !stack.empty() && scenes[stack.back()].handle(event);
    }

    /// Exits the current scene, keeps the lowest `depth` of the stack, pushes `ids` and enters what
    /// is then on top. False when that is nothing.
    bool go(size_t depth, std::span<const uint32_t> ids = {}) {
        // All ids are checked before anything changes. With the stack {0, 3}, go(2, {2, 4}) exits
        // 3, leaves {0, 3, 2, 4} and enters 4 only.
        for (const uint32_t id : ids) check_id(id);
        // The stack is still unchanged here, so a scene that asks for the current id while it
        // exits gets its own.
        if (!stack.empty()) scenes[stack.back()].exit();
        stack.resize(depth);
        for (const uint32_t id : ids) stack.push_back(id);
        if (stack.empty()) return false;
        scenes[stack.back()].enter();
        return true;
    }

    /// The index of the nearest `id` below the top of the stack.
    std::optional<size_t> find_previous(uint32_t id) const {
        check_id(id);
        // Starts one below the top: in {1, 2, 1} a search for 1 gives index 0. With fewer than two
        // entries the loop does not run.
        for (size_t depth = stack.size(); depth > 1; --depth) {
            if (stack[depth - 2] == id) return depth - 2;
        }
        return std::nullopt;
    }

    // One object for each table entry: an id that is on the stack twice shares its data.
    std::vector<SceneInstance> scenes;
    std::vector<uint32_t> stack;
};

SceneManager* scene_manager_alloc(const SceneArray* scenes, uint32_t scene_count, void* context) {
    daxo_check(scenes && scene_count > 0);
    auto* manager = new SceneManager;
    manager->scenes.reserve(scene_count);
    for (const Scene* scene : std::span(scenes, scene_count)) {
        daxo_check(scene);
        manager->scenes.emplace_back(*scene, context);
    }
    return manager;
}

void scene_manager_free(SceneManager* manager) {
    daxo_check(manager);
    // Only the top scene is exited; those below were exited when covered, or never entered.
    manager->go(0);
    delete manager;
}

uint32_t scene_manager_get_current_scene_id(SceneManager* manager) {
    daxo_check(manager);
    return manager->stack.empty() ? kSceneIdNone : manager->stack.back();
}

void* scene_manager_get_scene_data(SceneManager* manager, uint32_t scene_id) {
    daxo_check(scene_id == scene_manager_get_current_scene_id(manager));
    // With an empty stack, kSceneIdNone passes the comparison above and is stopped here.
    manager->check_id(scene_id);
    return manager->scenes[scene_id].data();
}

bool scene_manager_handle_custom_event(SceneManager* manager, uint32_t event) {
    daxo_check(manager);
    return manager->send({SceneManagerEventTypeCustom, event});
}

bool scene_manager_handle_back_event(SceneManager* manager) {
    daxo_check(manager);
    return manager->send({SceneManagerEventTypeBack, 0}) || scene_manager_previous_scene(manager);
}

void scene_manager_next_scene(SceneManager* manager, uint32_t scene_id) {
    scene_manager_next_scenes(manager, &scene_id, 1);
}

void scene_manager_next_scenes(SceneManager* manager, const uint32_t* ids, size_t count) {
    daxo_check(manager && ids && count > 0);
    manager->go(manager->stack.size(), {ids, count});
}

bool scene_manager_previous_scene(SceneManager* manager) {
    daxo_check(manager);
    // Popping the last scene still exits it, but returns false, as nothing is left to enter.
    return !manager->stack.empty() && manager->go(manager->stack.size() - 1);
}

bool scene_manager_has_previous_scene(SceneManager* manager, uint32_t scene_id) {
    daxo_check(manager);
    return manager->find_previous(scene_id).has_value();
}

bool scene_manager_search_and_switch_to_previous_scene(SceneManager* manager, uint32_t scene_id) {
    daxo_check(manager);
    const std::optional<size_t> index = manager->find_previous(scene_id);
    // Adding 1 turns the index into a depth that keeps the found scene on top: in {4, 6, 2}, 6 has
    // index 1, and go(2) leaves {4, 6}.
    return index && manager->go(*index + 1);
}

bool scene_manager_replace_current_scene(SceneManager* manager, uint32_t scene_id) {
    daxo_check(manager);
    manager->check_id(scene_id);
    // Pop and push are one step, so the scene below is not entered in between.
    return !manager->stack.empty() && manager->go(manager->stack.size() - 1, {&scene_id, 1});
}
