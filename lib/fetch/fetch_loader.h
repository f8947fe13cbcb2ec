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

/// What the loader tells its caller: each callback may be null, and each gets `context`. They run
/// on the loader's thread, the done callback last, once the thread has stopped.
struct FetchLoaderCallbacks {
    void* context = nullptr;
    FetchProgressCallback on_progress = nullptr;
    FetchLoaderStateCallback on_state = nullptr;
    FetchLoaderDoneCallback on_done = nullptr;
};

/// Replaces them all. Not while a download runs.
void fetch_loader_set_callbacks(FetchLoader* loader, const FetchLoaderCallbacks& callbacks);

/// Starts the download and returns. The file is replaced, its folders made; it is removed again
/// when the download fails or is stopped. One download at a time.
void fetch_loader_start(FetchLoader* loader, const char* remote_url, const char* file_path);

/// Any thread.
void fetch_loader_stop(FetchLoader* loader);
