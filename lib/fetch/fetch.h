/// The device's outbound HTTP(S) client: one request at a time, on the caller's thread.
///
/// The request goes out as HTTP/1.0 with "Connection: close". The head of the response goes to the
/// header callback as it came, and every byte after it to the data callback as it arrives: the
/// client judges no status code, follows no redirect and decodes no chunked body. Callers parse
/// the head themselves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/toolbox/tls_config.h"

struct Fetch;

inline constexpr size_t kFetchMaxHeaders = 12;

/// Complete header lines, without their line ends. Borrowed for the run.
struct FetchRequestHeaders {
    const char* data[kFetchMaxHeaders];
    size_t count;
};

struct FetchRequestBody {
    const uint8_t* data;
    uint32_t length;
};

/// The caller's, and valid until `fetch_run` returns.
struct FetchRequest {
    const char* url;
    const char* method;  ///< Null means "GET".
    FetchRequestHeaders headers;
    FetchRequestBody body;
    TlsConfig tls_config;
};

enum FetchStatus {
    FetchStatusOk,
    FetchStatusError,
    FetchStatusAborted,
};

struct FetchProgress {
    size_t total_download_size;
    size_t received_download_size;  ///< Of the body.
    uint32_t speed_bytes_per_sec;
    bool has_total_download_size;  ///< The response stated its length.
};

using FetchRxDataCallback = void (*)(const uint8_t* data, size_t size, void* context);
using FetchHeaderCallback = void (*)(const char* head, size_t size, void* context);
using FetchErrorCallback = void (*)(const char* message, void* context);
using FetchProgressCallback = void (*)(const FetchProgress* progress, void* context);

/// No callbacks set.
Fetch* fetch_alloc();

/// Not while it runs.
void fetch_free(Fetch* fetch);

/// What the client tells its caller: each callback may be null, and each gets `context`.
///
/// They run on the thread of `fetch_run`. While the data callback has not returned, nothing more is
/// read from the connection, so a receiver that cannot keep up may hold the sender there; the time
/// it takes does not count as the peer's inactivity. `fetch_stop` does not end such a wait: the
/// receiver's own stop must. The header callback gets the head as it came, with its blank line;
/// one that holds control bytes it gets too, and then the error "Invalid response head", no body.
struct FetchCallbacks {
    void* context = nullptr;
    FetchHeaderCallback on_head = nullptr;
    FetchRxDataCallback on_data = nullptr;
    FetchErrorCallback on_error = nullptr;
    FetchProgressCallback on_progress = nullptr;
};

/// Replaces them all. Not while it runs.
void fetch_set_callbacks(Fetch* fetch, const FetchCallbacks& callbacks);

/// Performs the request and returns when it is over: Error when any error was raised (the error
/// callback has its text), else Aborted after a stop, else Ok. A stop that was asked for before
/// the run makes it return Aborted at once, and stays asked for until a run gets past that.
FetchStatus fetch_run(Fetch* fetch, const FetchRequest* request);

/// Closes the running request within a second. Any thread.
void fetch_stop(Fetch* fetch);
