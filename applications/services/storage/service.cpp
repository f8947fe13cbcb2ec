#include "applications/services/storage/service.h"

#include <algorithm>
#include <span>

using storage::ClientPath;
using storage::Volumes;

void Storage::run() {
    while (serving_) {
        requests_.serve();
        volumes_.forget_long_paths();
    }
    // Later requests stay unanswered, so nothing is half written when the power goes.
    for (;;) daxo_delay_tick(DaxoWaitForever);
}

namespace {

// Above the caller, so that each step of the answer runs as soon as it can: the caller's equals,
// which the GUI thread is to the render thread, would leave it a tick at a time.
DaxoThreadPriority lifted_priority(DaxoThreadPriority caller) {
    return std::min(DaxoThreadPriority(caller + 1), DaxoThreadPriorityHighest);
}

}  // namespace

Storage::Lift::Lift(Storage& storage)
    : storage_(storage),
      priority_(storage.serves_above(daxo_thread_get_current_id())
                    ? daxo_thread_get_current_priority()
                    : kOwnPriority) {
    if (priority_ <= kOwnPriority) return;
    const daxo::CriticalSection critical;
    ++storage_.lifts_;
    if (priority_ > storage_.lifted_to_) {
        storage_.lifted_to_ = priority_;
        daxo_thread_set_running_priority(storage_.thread_, lifted_priority(priority_));
    }
}

Storage::Lift::~Lift() {
    if (priority_ <= kOwnPriority) return;
    const daxo::CriticalSection critical;
    if (--storage_.lifts_ > 0) return;
    storage_.lifted_to_ = kOwnPriority;
    daxo_thread_set_running_priority(storage_.thread_, kOwnPriority);
}

void Storage::serve_above(DaxoThreadId thread) {
    const daxo::CriticalSection critical;
    daxo_check(lifted_count_ < lifted_threads_.size());
    lifted_threads_[lifted_count_] = thread;
    lifted_count_ = lifted_count_ + 1;
}

bool Storage::serves_above(DaxoThreadId thread) const {
    const auto served = std::span(lifted_threads_).first(lifted_count_);
    return std::ranges::find(served, thread) != served.end();
}

void Storage::shut_down() {
    // A stopped service would never answer the second request.
    if (shutdown_requested_.exchange(true)) return;
    ask([this](Volumes& volumes) {
        volumes.sync_all();
        serving_ = false;
        DAXO_LOG_I("StorageProcessing", "Storage shutdown done");
    });
}

// Holding the power thread here is what keeps the power on until the files are safe.
void Storage::on_power(const PowerEvent& event) {
    if (event.type == PowerEventShutdown) shut_down();
}

int32_t storage_srv(void*) {
    auto* storage = new Storage;
    daxo_record_create(RECORD_STORAGE, storage);
    storage->run();
}

void storage_serve_above(Storage* storage, DaxoThreadId thread) {
    daxo_check(storage && thread);
    storage->serve_above(thread);
}

ClientPath storage::of_caller(const char* path) {
    daxo_check(path);
    return {path, daxo_thread_get_appid(daxo_thread_get_current_id())};
}

namespace {

/// Has the storage thread call `method` with the caller's path and `arguments`.
template <typename Method, typename... Arguments>
auto ask_about(Storage* storage, const char* path, Method method, Arguments&&... arguments) {
    daxo_check(storage);
    const ClientPath client_path = storage::of_caller(path);
    return storage->ask(
        [&](Volumes& volumes) { return (volumes.*method)(client_path, arguments...); });
}

}  // namespace

Volumes::Relation storage::relate(Storage* storage, const char* first, const char* second) {
    return ask_about(storage, first, &Volumes::relate, of_caller(second));
}

DaxoPubSub* storage_get_pubsub(Storage* storage) {
    daxo_check(storage);
    return storage->events();
}

FS_Error storage_common_timestamp(Storage* storage, const char* path, uint32_t* timestamp) {
    daxo_check(timestamp);
    return ask_about(storage, path, &Volumes::timestamp, *timestamp);
}

FS_Error storage_common_stat(Storage* storage, const char* path, FileInfo* fileinfo) {
    return ask_about(storage, path, &Volumes::stat, fileinfo);
}

FS_Error storage_common_remove(Storage* storage, const char* path) {
    return ask_about(storage, path, &Volumes::remove);
}

FS_Error storage_common_mkdir(Storage* storage, const char* path) {
    return ask_about(storage, path, &Volumes::mkdir);
}

bool storage_common_equivalent_path(Storage* storage, const char* path1, const char* path2) {
    return storage::relate(storage, path1, path2) == Volumes::Relation::Same;
}

void storage_common_resolve_path_and_ensure_app_directory(Storage* storage, DaxoString* path) {
    daxo_check(path);
    ask_about(storage, daxo_string_get_cstr(path), &Volumes::resolve_alias, path);
}

FS_Error storage_sd_status(Storage* storage, const char* path) {
    return ask_about(storage, path, &Volumes::status);
}

FS_Error storage_sd_info(Storage* storage, const char* path, SDInfo* info) {
    daxo_check(info);
    return ask_about(storage, path, &Volumes::info, *info);
}

FS_Error storage_common_fs_info(Storage* storage, const char* fs_path, uint64_t* total_space,
                                uint64_t* free_space, bool* is_read_only) {
    daxo_check(is_read_only);
    return ask_about(storage, fs_path, &Volumes::space, total_space, free_space, *is_read_only);
}

FS_Error storage_sd_format(Storage* storage, const char* path) {
    return ask_about(storage, path, &Volumes::format);
}

FS_Error storage_sd_make_filesystem(Storage* storage, const char* path) {
    return ask_about(storage, path, &Volumes::make_partitions);
}

void storage_backup_set_readonly(Storage* storage, bool readonly) {
    daxo_check(storage);
    storage->ask([=](Volumes& volumes) { volumes.set_backup_read_only(readonly); });
}

void storage_common_shutdown(Storage* storage) {
    daxo_check(storage);
    storage->shut_down();
}
