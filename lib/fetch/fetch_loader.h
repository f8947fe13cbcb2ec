/// Downloads one URL into a file, on a thread of its own ("FetchLoader").
#pragma once

#include "lib/fetch/fetch.h"

struct FetchLoader;

using FetchLoaderStateCallback = void (*)(const char* text, void* context);
using FetchLoaderDoneCallback = void (*)(FetchStatus status, void* context);

/// Opens "storage" until freed.
FetchLoader* fetch_loader_alloc();

/// Not while a download runs: wait for the done callback.
void fetch_loader_free(FetchLoader* loader);

// The callbacks run on the loader's thread, the done callback last, once the thread has stopped.
void fetch_loader_set_callback_context(FetchLoader* loader, void* context);
void fetch_loader_set_progress_callback(FetchLoader* loader, FetchProgressCallback callback);
void fetch_loader_set_state_callback(FetchLoader* loader, FetchLoaderStateCallback callback);
void fetch_loader_set_done_callback(FetchLoader* loader, FetchLoaderDoneCallback callback);

/// Starts the download and returns. The file is replaced, its folders made; it is removed again
/// when the download fails or is stopped. One download at a time.
void fetch_loader_start(FetchLoader* loader, const char* remote_url, const char* file_path);

/// Any thread.
void fetch_loader_stop(FetchLoader* loader);
