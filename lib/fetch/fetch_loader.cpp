/*
 * Downloads a URL into a file on a worker thread and reports one outcome when that thread stops.
 * start() launches download(), which creates the file and then blocks in the client's run, while
 * the client's callbacks write the chunks and pass on progress on the same thread. Failures and
 * stops are recorded in two flags, and these, not the result of fetch_run(), decide whether the
 * file is kept and which status on_stopped() delivers. The free functions at the end check their
 * pointers and forward to the loader.
 */
#include "lib/fetch/fetch_loader.h"

#include <atomic>

#include "lib/daxo/daxo.h"
#include "lib/storage_utils/temp_file.h"

namespace {

constexpr char kTag[] = "FetchLoader";
constexpr uint32_t kStackSize = 8192;

}  // namespace

struct FetchLoader : daxo::Pinned {
    void start(const char* url, const char* path);
    void stop() {
        // Set before the client is stopped: in the reverse order fetch_run() could return and
        // download() still find no stop, keeping a partial file.
        is_stop_requested = true;
        fetch_stop(fetch);
    }

    ~FetchLoader() {
        // This body runs before the members are destroyed, so the storage record that `file` was
        // allocated with is still held here.
        temp_file_free(file);
        fetch_free(fetch);
    }

    FetchLoaderCallbacks callbacks;

private:
    int32_t download();
    void on_stopped();
    void set_state(const char* text) {
        if (callbacks.on_state) callbacks.on_state(text, callbacks.context);
    }

    void on_data(const uint8_t* data, size_t size);
    void on_progress(const FetchProgress* progress);
    void on_error(const char* message);

    daxo::Record<Storage> storage_{RECORD_STORAGE};
    daxo::String remote_url;
    daxo::String file_path;
    Fetch* fetch = fetch_alloc();
    TempFile* file = temp_file_alloc(storage_);
    DaxoThread* thread_ = nullptr;
    std::atomic<bool> is_error_occurred = false;
    // Atomic because stop() may set it from any thread while the download thread reads it.
    std::atomic<bool> is_stop_requested = false;
};

void FetchLoader::start(const char* url, const char* path) {
    // The handle is non-null from here until on_stopped() takes it, so a second start during a
    // download fails this check.
    daxo_check(!thread_);
    is_error_occurred = false;
    is_stop_requested = false;
    daxo_string_set_str(remote_url, url);
    daxo_string_set_str(file_path, path);
    thread_ = daxo_thread_alloc_ex(
        "FetchLoader", kStackSize,
        [](void* self) { return static_cast<FetchLoader*>(self)->download(); }, this);
    daxo_thread_set_state_context(thread_, this);
    daxo_thread_set_state_callback(thread_, [](DaxoThread*, DaxoThreadState state, void* self) {
        if (state == DaxoThreadStateStopped) static_cast<FetchLoader*>(self)->on_stopped();
    });
    daxo_thread_start(thread_);
}

int32_t FetchLoader::download() {
    // Without a file no request is made. The flag carries the failure to on_stopped(), since the
    // thread returns 0 in either case.
    if (!temp_file_create(file, file_path.c_str())) {
        DAXO_LOG_E(kTag, "Failed to create file %s", file_path.c_str());
        is_error_occurred = true;
        return 0;
    }
    set_state("Connecting to server...");

    fetch_set_callbacks(fetch, {.context = this,
                                .on_data = daxo::thunk<&FetchLoader::on_data>,
                                .on_error = daxo::thunk<&FetchLoader::on_error>,
                                .on_progress = daxo::thunk<&FetchLoader::on_progress>});
    FetchRequest request{.url = remote_url.c_str()};
    tls_config_init(&request.tls_config);
    // A stop that came before the thread ran must not be lost to the client's own reset.
    if (is_stop_requested) fetch_stop(fetch);
    fetch_run(fetch, &request);

    if (is_error_occurred || is_stop_requested) {
        temp_file_remove(file);
        if (is_error_occurred) {
            DAXO_LOG_E(kTag, "Error occurred during download");
        } else {
            DAXO_LOG_W(kTag, "Download aborted");
        }
    } else {
        DAXO_LOG_D(kTag, "File download complete to %s", file_path.c_str());
    }
    return 0;
}

void FetchLoader::on_data(const uint8_t* data, size_t size) {
    if (size == 0) return DAXO_LOG_W(kTag, "No data received for file write");
    // After a failed write, more chunks may arrive before the client closes; writing them would
    // leave a gap in the file.
    if (is_error_occurred) return;
    if (!temp_file_write(file, data, size)) {
        fetch_stop(fetch);
        DAXO_LOG_E(kTag, "Failed to write to output file");
        is_error_occurred = true;
    }
}

void FetchLoader::on_progress(const FetchProgress* progress) {
    DAXO_LOG_D(kTag, "Status: %zu/%zu %lu", progress->received_download_size,
               progress->total_download_size,
               static_cast<unsigned long>(progress->speed_bytes_per_sec));
    if (callbacks.on_progress) callbacks.on_progress(progress, callbacks.context);
}

void FetchLoader::on_error(const char* message) {
    DAXO_LOG_E(kTag, "Error: %s", message);
    set_state(message);
    is_error_occurred = true;
}

void FetchLoader::on_stopped() {
    // Cleared before the done callback runs, so that start() passes its check if that callback
    // begins another download.
    DaxoThread* thread = std::exchange(thread_, nullptr);
    FetchStatus status = FetchStatusOk;
    // A stop outranks an error: with both flags set the caller gets FetchStatusAborted, although
    // download() logs the error.
    if (is_stop_requested) {
        status = FetchStatusAborted;
    } else if (is_error_occurred) {
        status = FetchStatusError;
    }
    // The done callback may free the loader, so nothing of it is touched afterwards.
    FetchLoaderDoneCallback done = callbacks.on_done;
    void* context = callbacks.context;
    daxo_thread_free(thread);
    if (done) done(status, context);
}

FetchLoader* fetch_loader_alloc() {
    return new FetchLoader;
}

void fetch_loader_free(FetchLoader* loader) {
    daxo_check(loader);
    delete loader;
}

void fetch_loader_set_callbacks(FetchLoader* loader, const FetchLoaderCallbacks& callbacks) {
    daxo_check(loader);
    loader->callbacks = callbacks;
}

void fetch_loader_start(FetchLoader* loader, const char* remote_url, const char* file_path) {
    daxo_check(loader && remote_url && file_path);
    loader->start(remote_url, file_path);
}

void fetch_loader_stop(FetchLoader* loader) {
    daxo_check(loader);
    loader->stop();
}
