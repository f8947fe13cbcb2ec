/// An app's screens: a table of scenes, and a stack of which the top one is showing.
///
///     struct AboutScene {
///         void on_enter();
///         void on_exit();
///         bool on_event(const SceneManagerEvent& event);  // Optional.
///
///         SettingsApp& app;
///         Label* label = nullptr;
///     };
///
///     constinit const Scene about_scene = scene_class<AboutScene, SettingsApp>();
///     constexpr SceneArray kScenes[] = {&main_scene, &about_scene};  // By scene id.
///
/// A manager belongs to its app's thread and takes no lock: a scene takes the UI lock itself. A
/// null manager or an id outside the table stops the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "lib/daxo/bind.h"

struct SceneManager;

enum SceneManagerEventType : uint8_t {
    SceneManagerEventTypeCustom,
    SceneManagerEventTypeBack,
    SceneManagerEventTypeTick,  ///< Never sent by the manager.
};

struct SceneManagerEvent {
    SceneManagerEventType type;
    uint32_t event;  ///< The custom event's number, or 0.
};

using SceneEnterCallback = void (*)(void* context);
using SceneExitCallback = void (*)(void* context);
/// True when the event was consumed.
using SceneEventCallback = bool (*)(const SceneManagerEvent* event, void* context);

struct Scene {
    SceneEnterCallback enter_callback = nullptr;
    SceneExitCallback exit_callback = nullptr;
    SceneEventCallback event_callback = nullptr;
    size_t data_size = 0;  ///< Zeroed once; the data keep their content between visits.

    /// Set by `scene_class`: the data are an object, and are the callbacks' context.
    void (*construct)(void* data, void* context) = nullptr;
    void (*destruct)(void* data) = nullptr;
};

using SceneArray = const Scene* const;

/// The scene whose object is a `T{app}`, made with the manager and destroyed with it. The manager's
/// context must be the `App`.
template <typename T, typename App>
consteval Scene scene_class() {
    Scene scene{
        .enter_callback = [](void* self) { static_cast<T*>(self)->on_enter(); },
        .exit_callback = [](void* self) { static_cast<T*>(self)->on_exit(); },
        .data_size = sizeof(T),
        .construct = [](void* data, void* app) { new (data) T{*static_cast<App*>(app)}; },
        .destruct = [](void* self) { static_cast<T*>(self)->~T(); },
    };
    if constexpr (requires { &T::on_event; }) {
        scene.event_callback = [](const SceneManagerEvent* event, void* self) -> bool {
            return static_cast<T*>(self)->on_event(*event);
        };
    }
    return scene;
}

/// The current scene's id while the stack is empty.
inline constexpr uint32_t kSceneIdNone = 0xFFFFFFFF;

/// Keeps the table, and enters no scene.
SceneManager* scene_manager_alloc(const SceneArray* scenes, uint32_t scene_count, void* context);

/// Exits the current scene first.
void scene_manager_free(SceneManager* manager);

uint32_t scene_manager_get_current_scene_id(SceneManager* manager);

/// `scene_id` must be the current scene.
void* scene_manager_get_scene_data(SceneManager* manager, uint32_t scene_id);

/// True when the current scene consumed it.
bool scene_manager_handle_custom_event(SceneManager* manager, uint32_t event);

/// Goes to the previous scene unless the current one consumes it. False when no scene is left.
bool scene_manager_handle_back_event(SceneManager* manager);

void scene_manager_next_scene(SceneManager* manager, uint32_t scene_id);

/// Pushes them all and enters the last; the others are entered on the way back.
void scene_manager_next_scenes(SceneManager* manager, const uint32_t* ids, size_t count);

/// Exits and pops the current scene. False when none is left to enter.
bool scene_manager_previous_scene(SceneManager* manager);

/// Whether the scene is on the stack below the current one.
bool scene_manager_has_previous_scene(SceneManager* manager, uint32_t scene_id);

/// Goes back to the scene's nearest place below the current one. False, and no change, without one.
bool scene_manager_search_and_switch_to_previous_scene(SceneManager* manager, uint32_t scene_id);

/// False, and no change, when the stack is empty.
bool scene_manager_replace_current_scene(SceneManager* manager, uint32_t scene_id);
