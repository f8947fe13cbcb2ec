#include "applications/system/updater/checker.h"

#include "applications/services/storage/storage.h"
#include "applications/system/updater/directory.h"
#include "applications/system/updater/updater.h"
#include "lib/daxo/daxo.h"
#include "lib/fetch/fetch_loader.h"

namespace {

constexpr char kTag[] = "UpdateChecker";
constexpr uint32_t kStackSize = 2048;

enum ThreadFlag : uint32_t {
    ThreadFlagDirectoryLoadSuccess = 1,
    ThreadFlagDirectoryLoadFailure = 2,
};

}  // namespace

struct UpdateChecker : daxo::Pinned {
    bool run(const char* url, const char* channel_id, void (*on_start)(void*));

    UpdateCheckerDoneCallback done_callback = nullptr;
    void* done_callback_context = nullptr;
    DaxoThread* thread = nullptr;
    daxo::Semaphore run_lock{1, 1};

private:
    int32_t check();
    bool download_directory();
    void on_stopped();

    daxo::String url_;
    daxo::String channel_id_;
    daxo::String url_found_, id_found_, version_found_, sha256_found_, changelog_found_;
    UpdateMetadata update_metadata{url_found_, id_found_, version_found_, sha256_found_,
                                   changelog_found_};
    bool was_check_successful = false;
};

bool UpdateChecker::run(const char* url, const char* channel_id, void (*on_start)(void*)) {
    DAXO_LOG_D(kTag, "Beginning checking for update...");
    if (!run_lock.acquire(0ms)) {
        DAXO_LOG_D(kTag, "Active update check is running, aborting");
        return false;
    }
    daxo_string_set_str(url_, url);
    daxo_string_set_str(channel_id_, channel_id);
    was_check_successful = false;
    if (on_start) on_start(done_callback_context);
    thread = daxo_thread_alloc_ex(
        "UpdateChecker", kStackSize,
        [](void* self) { return static_cast<UpdateChecker*>(self)->check(); }, this);
    daxo_thread_set_state_context(thread, this);
    daxo_thread_set_state_callback(thread, [](DaxoThread*, DaxoThreadState state, void* self) {
        if (state == DaxoThreadStateStopped) static_cast<UpdateChecker*>(self)->on_stopped();
    });
    daxo_thread_start(thread);
    return true;
}

int32_t UpdateChecker::check() {
    DAXO_LOG_D(kTag, "Downloading directory file from %s to %s...", url_.c_str(),
               kUpdateCheckerDirectoryPath);
    updater_clear_way(daxo::Record<Storage>{RECORD_STORAGE}, kUpdateCheckerDirectoryPath,
                      UpdaterPathKindFile);
    if (!download_directory()) {
        DAXO_LOG_E(kTag, "Failed to download directory file from %s to %s", url_.c_str(),
                   kUpdateCheckerDirectoryPath);
        return 0;
    }
    DAXO_LOG_D(kTag, "Parsing directory file %s...", kUpdateCheckerDirectoryPath);
    was_check_successful = update_parser_metadata_parse(kUpdateCheckerDirectoryPath,
                                                        channel_id_.c_str(), &update_metadata);
    if (!was_check_successful) {
        DAXO_LOG_E(kTag, "Failed to parse directory file %s", kUpdateCheckerDirectoryPath);
    }
    return 0;
}

// A frame of its own, so that the loader's callbacks stand under none of the check's deeper calls.
[[gnu::noinline]] bool UpdateChecker::download_directory() {
    FetchLoader* loader = fetch_loader_alloc();
    const auto on_done = [](FetchStatus status, void* checker_thread) {
        daxo_thread_flags_set(static_cast<DaxoThreadId>(checker_thread),
                              status == FetchStatusOk ? ThreadFlagDirectoryLoadSuccess
                                                      : ThreadFlagDirectoryLoadFailure);
    };
    fetch_loader_set_callbacks(loader,
                               {.context = daxo_thread_get_current_id(), .on_done = on_done});
    fetch_loader_start(loader, url_.c_str(), kUpdateCheckerDirectoryPath);
    const uint32_t flags =
        daxo_thread_flags_wait(ThreadFlagDirectoryLoadSuccess | ThreadFlagDirectoryLoadFailure,
                               DaxoFlagWaitAny, DaxoWaitForever);
    fetch_loader_free(loader);
    return !(flags & ThreadFlagDirectoryLoadFailure);
}

void UpdateChecker::on_stopped() {
    daxo_thread_free(std::exchange(thread, nullptr));
    const UpdaterCheckerInfo info = {url_found_.c_str(), id_found_.c_str(), version_found_.c_str(),
                                     sha256_found_.c_str(), changelog_found_.c_str()};
    if (done_callback) done_callback(was_check_successful, &info, done_callback_context);
    // Only now: a check that began before would overwrite what the callback reads.
    run_lock.release();
    DAXO_LOG_D(kTag, "Finished checking for update");
}

UpdateChecker* update_checker_alloc() {
    return new UpdateChecker;
}

void update_checker_set_done_callback(UpdateChecker* checker, UpdateCheckerDoneCallback callback,
                                      void* context) {
    daxo_check(checker);
    daxo_check(!checker->thread);
    checker->done_callback = callback;
    checker->done_callback_context = context;
}

bool update_checker_run(UpdateChecker* checker, const char* url, const char* channel_id,
                        void (*on_start)(void* context)) {
    daxo_check(checker && url && channel_id);
    return checker->run(url, channel_id, on_start);
}
