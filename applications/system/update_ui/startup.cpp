// The last start-up hook: follows the updater's progress and spawns the screens when a session
// reaches its first download, verification or unpack.

#include <memory>

#include "applications/system/update_ui/update_ui.h"

namespace {

constexpr auto& kTag = kUpdateUiTag;
// A failed step moves on to the next scene from its handler, whose entry decodes a picture, and
// a change of its views' sizes or styles reaches a label's handler, which measures the text again.
constexpr uint32_t kUiStackSize = 2816;

/// Lives for ever. The progress callback never waits: it runs under the state's lock, which a
/// leaving UI thread needs to unsubscribe. A session that begins while an older UI thread still
/// runs tells that one to leave, and the older thread's end starts the new one.
struct UpdateUiStartup : daxo::Pinned {
    void on_state(const UpdaterUpdateState& state);
    void spawn();
    void on_thread_stopped(DaxoThread* thread);

    daxo::Semaphore exit_thread_semaphore{1, 0};
    UpdateUiSceneIdx startup_scene_idx = UpdateUiSceneIdxDownload;
    bool is_updater_session_active = false;
    bool is_thread_running = false;
    bool is_spawn_pending = false;
    daxo::Record<Updater> updater{RECORD_UPDATER};
    daxo::Subscription<UpdaterUpdateState> subscription{
        updater_get_update_state(updater), daxo::bind<&UpdateUiStartup::on_state>(this)};
};

void UpdateUiStartup::on_state(const UpdaterUpdateState& state) {
    if (state.event == UpdaterUpdateEventSessionStop) {
        is_updater_session_active = false;
        return;
    }
    if (state.event != UpdaterUpdateEventActionBegin || is_updater_session_active) return;
    if (state.action == UpdaterUpdateActionDownload) {
        startup_scene_idx = UpdateUiSceneIdxDownload;
    } else if (state.action == UpdaterUpdateActionShaVerification ||
               state.action == UpdaterUpdateActionUnpack) {
        startup_scene_idx = UpdateUiSceneIdxPrepare;
    } else {
        return;
    }
    DAXO_LOG_T(kTag, "Preparing to spawn UI thread...");
    is_updater_session_active = true;
    bool is_free;
    {
        daxo::CriticalSection critical;
        is_free = !std::exchange(is_thread_running, true);
        if (!is_free) is_spawn_pending = true;
    }
    if (is_free) return spawn();
    exit_thread_semaphore.release();
}

void UpdateUiStartup::spawn() {
    DAXO_LOG_T(kTag, "Spawning UI thread...");
    DaxoThread* thread = daxo_thread_alloc_ex(
        "UpdateUi", kUiStackSize,
        [](void* self) -> int32_t {
            auto* startup = static_cast<UpdateUiStartup*>(self);
            DAXO_LOG_T(kTag, "UI thread is running...");
            // Off the thread's small stack.
            std::make_unique<UpdateUi>(startup->exit_thread_semaphore, startup->startup_scene_idx)
                ->run();
            DAXO_LOG_T(kTag, "UI thread is exiting...");
            return 0;
        },
        this);
    daxo_thread_set_state_context(thread, this);
    daxo_thread_set_state_callback(thread, [](DaxoThread* self, DaxoThreadState state, void* ctx) {
        if (state == DaxoThreadStateStopped)
            static_cast<UpdateUiStartup*>(ctx)->on_thread_stopped(self);
    });
    daxo_thread_start(thread);
}

void UpdateUiStartup::on_thread_stopped(DaxoThread* thread) {
    daxo_thread_free(thread);
    bool is_next;
    {
        daxo::CriticalSection critical;
        is_next = std::exchange(is_spawn_pending, false);
        is_thread_running = is_next;
    }
    if (is_next) spawn();
}

}  // namespace

void update_ui_startup() {
    new UpdateUiStartup;  // Lives for ever.
}
