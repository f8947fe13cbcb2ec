/*
 * Runs the HTTP client and the file loader built on it against canned servers that send fixed
 * bytes and then close or hold the connection. The helper fetch() makes one blocking request and
 * gathers what the callbacks deliver in an Outcome. Loader tests instead start a download, wait
 * until a LoaderWatch says it is done, and then look at the file. The tests that talk to a server
 * join the Wi-Fi and switch to real time first.
 */
#include "lib/fetch/fetch.h"

#include <gmock/gmock.h>

#include <atomic>

#include "lib/fetch/fetch_loader.h"
#include "tests/unit/harness/canned_server.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"
#include "tests/unit/harness/wifi.h"

namespace {

using testing::HasSubstr;

/// What one run of the client gave.
struct Outcome {
    FetchStatus status;
    std::string head;
    std::string body;
    std::string error;
    FetchProgress progress;
};

// Performs one request with a client of its own. The callbacks write through a pointer to the
// local outcome, so the client is freed before the outcome is returned. The URL and body are
// passed as pointers without a copy, which holds because fetch_run is done with them when it
// returns.
Outcome fetch(const std::string& url, const char* method = nullptr, const char* header = nullptr,
              std::string_view body = {}) {
    Outcome outcome{};
    Fetch* client = fetch_alloc();
    fetch_set_callbacks(
        client,
        {.context = &outcome,
         .on_head = [](const char* head, size_t size,
                       void* context) { static_cast<Outcome*>(context)->head.assign(head, size); },
         .on_data =
             [](const uint8_t* data, size_t size, void* context) {
                 // Appends, because a body may arrive in several pieces.
                 static_cast<Outcome*>(context)->body.append(reinterpret_cast<const char*>(data),
                                                             size);
             },
         .on_error = [](const char* message,
                        void* context) { static_cast<Outcome*>(context)->error = message; },
         .on_progress =
             [](const FetchProgress* progress, void* context) {
                 static_cast<Outcome*>(context)->progress = *progress;
             }});
    FetchRequest request{.url = url.c_str(), .method = method};
    if (header) request.headers = {{header}, 1};
    request.body = {reinterpret_cast<const uint8_t*>(body.data()),
                    static_cast<uint32_t>(body.size())};
    tls_config_init(&request.tls_config);
    outcome.status = fetch_run(client, &request);
    fetch_free(client);
    return outcome;
}

struct EndCase {
    const char* name;
    // Null leaves the choice of method to the client.
    const char* method;
    std::string_view response;
    double hold_s;  ///< How long the server keeps the connection after its response.
    FetchStatus status;
    const char* error;
    // What must have been delivered, which on an error may be the part that came before it.
    const char* body;
};

/// A response of `body` behind a head of exactly `kib` KiB, most of it cookies, as proxies send.
std::string behind_head_of(size_t kib, std::string_view body) {
    const std::string status = "HTTP/1.1 200 OK\r\n";
    const std::string length = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    // The status line and the length header with its closing blank line count towards the head, so
    // the cookies fill only what they leave.
    size_t left = kib * 1024 - status.size() - length.size();
    constexpr size_t kLine = 100;
    std::string cookies;
    while (left > 0) {
        // The last line takes all that is left once that is under 200 bytes, so no remainder too
        // short for a cookie header arises. For 3 KiB and a body of two bytes, 3034 bytes are
        // left: 29 lines of 100 and one of 134.
        const size_t line = left < 2 * kLine ? left : kLine;
        // The header name, "s=" and the line end take 16 bytes; the rest of the line is filler.
        cookies += "Set-Cookie: s=" + std::string(line - 16, 'c') + "\r\n";
        left -= line;
    }
    return status + cookies + length + std::string(body);
}

// A server that holds the connection shows whether the client ended by itself.
const EndCase kEndCases[] = {
    {"no length, ends at the close", nullptr, "HTTP/1.0 200 OK\r\n\r\nhello", 0, FetchStatusOk, "",
     "hello"},
    {"a 404 is a response", nullptr, "HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", 30,
     FetchStatusOk, "", "gone"},
    {"HEAD with a length", "HEAD", "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n", 30,
     FetchStatusOk, "", ""},
    {"204 with a length", nullptr, "HTTP/1.0 204 No Content\r\nContent-Length: 10\r\n\r\n", 30,
     FetchStatusOk, "", ""},
    {"body short of its length", nullptr, "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc", 0,
     FetchStatusError, "Incomplete response body", "abc"},
    {"closed before any head", nullptr, "", 0, FetchStatusError, "Incomplete response body", ""},
    {"body beyond its length", nullptr, "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabcdefgh", 30,
     FetchStatusError, "Incomplete response body", "abc"},
    {"two lengths that disagree", nullptr,
     "HTTP/1.0 200 OK\r\nContent-Length: 3\r\ncontent-length: 4\r\n\r\nabcd", 30, FetchStatusError,
     "Invalid response head", ""},
    {"no status line", nullptr, "hello\r\n\r\n", 30, FetchStatusError, "Invalid response head", ""},
    {"a control byte in the head", nullptr, "HTTP/1.0 200 OK\r\nA: \x01\r\n\r\nbody", 30,
     FetchStatusError, "Invalid response head", ""},
    {"stalls after the head", nullptr, "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nab", 30,
     FetchStatusError, "Inactivity timeout", "ab"},
};

TEST(Fetch, EndsEachResponseAsItsHeadSays) {
    test::join_wifi();
    test::follow_real_time();
    for (const EndCase& each : kEndCases) {
        SCOPED_TRACE(each.name);
        const test::CannedServer server{each.response, each.hold_s};
        // The stalled case tells the client's own timeout from the server's close: had the client
        // waited out the 30 seconds, the error would be that of an incomplete body.
        const Outcome outcome = fetch(server.url(), each.method);
        EXPECT_EQ(outcome.status, each.status);
        EXPECT_EQ(outcome.error, each.error);
        EXPECT_EQ(outcome.body, each.body);
        // Progress counts the bytes handed on, not those promised: 3 for the body "abc" that was
        // announced as 10, and 3 again where 8 came for a length of 3.
        EXPECT_EQ(outcome.progress.received_download_size, outcome.body.size());
    }
}

TEST(Fetch, TakesHeadsOfUpTo16KiBAndSaysWhenOneIsLarger) {
    test::join_wifi();
    test::follow_real_time();
    // 16 KiB is the largest head still accepted, so the cases lie at, below and above it. A
    // refused head delivers no body.
    const struct {
        size_t kib;
        FetchStatus status;
        const char* error;
        const char* body;
    } cases[] = {
        {3, FetchStatusOk, "", "ok"},
        {8, FetchStatusOk, "", "ok"},
        {16, FetchStatusOk, "", "ok"},
        {17, FetchStatusError, "Response head too large", ""},
        {64, FetchStatusError, "Response head too large", ""},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.kib);
        const std::string response = behind_head_of(each.kib, "ok");
        const test::CannedServer server{response, 30};
        const Outcome outcome = fetch(server.url());
        EXPECT_EQ(outcome.status, each.status);
        EXPECT_EQ(outcome.error, each.error);
        EXPECT_EQ(outcome.body, each.body);
        if (each.status == FetchStatusOk) {
            // The head is passed on byte for byte with its closing blank line, and without the
            // body that follows.
            EXPECT_EQ(outcome.head, response.substr(0, each.kib * 1024));
        }
    }
}

TEST(Fetch, SendsItsRequestAndReportsTheWholeBody) {
    test::join_wifi();
    test::follow_real_time();
    const std::string body(300000, 'x');
    const test::CannedServer server{"HTTP/1.0 200 OK\r\nContent-Length: 300000\r\n\r\n" + body, 30};

    const Outcome outcome =
        fetch(server.url("/dir/file.json?a=1&b=2"), "POST", "X-Extra: yes", "xyz");
    EXPECT_EQ(outcome.status, FetchStatusOk);
    EXPECT_EQ(outcome.body, body);
    EXPECT_EQ(outcome.head, "HTTP/1.0 200 OK\r\nContent-Length: 300000\r\n\r\n");
    EXPECT_TRUE(outcome.progress.has_total_download_size);
    EXPECT_EQ(outcome.progress.received_download_size, 300000u);
    // The speed depends on real time, so only its being above zero can be tested.
    EXPECT_GT(outcome.progress.speed_bytes_per_sec, 0u);
    // Path and query arrive as given, the length is that of "xyz", and the caller's header follows
    // the client's own.
    EXPECT_EQ(server.requests(),
              "POST /dir/file.json?a=1&b=2 HTTP/1.0\r\nHost: 10.0.2.2\r\nUser-Agent: Mozilla/5.0 "
              "(Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
              "Chrome/138.0.0.0 Safari/537.36\r\nAccept: */*\r\nConnection: close\r\n"
              "Content-length: 3\r\nX-Extra: yes\r\n\r\nxyz");
}

TEST(Fetch, AHostThatCannotBeResolvedGivesTheLibrarysError) {
    test::join_wifi();
    // The top-level domain "invalid" is reserved and never resolves, so this fails on any network.
    const Outcome outcome = fetch("http://updates.example.invalid/directory.json");
    EXPECT_EQ(outcome.status, FetchStatusError);
    EXPECT_THAT(outcome.error, HasSubstr("DNS"));
}

TEST(Fetch, AStopBeforeTheRunAbortsAtOnce) {
    Fetch* client = fetch_alloc();
    // The stop must be remembered until the run. No Wi-Fi is joined here, so the abort cannot
    // depend on a connection.
    fetch_stop(client);
    FetchRequest request{.url = "http://10.0.2.2:1/"};
    EXPECT_EQ(fetch_run(client, &request), FetchStatusAborted);
    fetch_free(client);
}

struct LoaderWatch {
    // Set last in on_done, after status. A test that sees it true can therefore read the other two
    // members, which are not atomic.
    std::atomic<bool> is_done = false;
    FetchStatus status;
    std::string states;
};

/// A loader that notes its states and its end in `watch`.
FetchLoader* watched_loader(LoaderWatch* watch) {
    FetchLoader* loader = fetch_loader_alloc();
    const auto on_state = [](const char* text, void* context) {
        static_cast<LoaderWatch*>(context)->states += std::string{text} + ";";
    };
    const auto on_done = [](FetchStatus status, void* context) {
        auto& self = *static_cast<LoaderWatch*>(context);
        self.status = status;
        self.is_done = true;
    };
    fetch_loader_set_callbacks(loader,
                               {.context = watch, .on_state = on_state, .on_done = on_done});
    return loader;
}

TEST(FetchLoader, AStopMidDownloadAbortsAndLeavesNoFile) {
    test::join_wifi();
    test::follow_real_time();
    // Only 5000 of the 10000000 promised bytes come and the connection stays open, so the download
    // cannot complete before the stop.
    const test::CannedServer server{
        "HTTP/1.0 200 OK\r\nContent-Length: 10000000\r\n\r\n" + std::string(5000, 'x'), 60};
    LoaderWatch watch;
    FetchLoader* loader = watched_loader(&watch);
    fetch_loader_start(loader, server.url("/bundle").c_str(), "/ext/dl/bundle.tar");
    // Once the server has the request, the stop is sure to meet a running download and not one
    // still to begin.
    ASSERT_TRUE(test::wait_until([&] { return !server.requests().empty(); }));
    fetch_loader_stop(loader);
    // The end is reported through on_done, so the test waits for it before freeing the loader and
    // reading the watch.
    ASSERT_TRUE(test::wait_until([&] { return watch.is_done.load(); }));
    fetch_loader_free(loader);

    EXPECT_EQ(watch.status, FetchStatusAborted);
    // An abort adds no error text, unlike the broken download in the next test.
    EXPECT_EQ(watch.states, "Connecting to server...;");
    EXPECT_FALSE(test::read_file("/ext/dl/bundle.tar"));
}

TEST(FetchLoader, WritesTheBodyOfAnyStatusAndReportsErrors) {
    test::join_wifi();
    test::follow_real_time();
    const test::CannedServer found{"HTTP/1.0 404 Not Found\r\nContent-Length: 4\r\n\r\ngone"};
    const test::CannedServer broken{"HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\nabc"};
    // Both cases write to the same path, in this order. The failed download must therefore leave
    // neither its own "abc" nor the "gone" of the first case.
    const std::pair<const test::CannedServer*, FetchStatus> cases[] = {{&found, FetchStatusOk},
                                                                       {&broken, FetchStatusError}};
    for (const auto& [server, expected] : cases) {
        LoaderWatch watch;
        FetchLoader* loader = watched_loader(&watch);
        fetch_loader_start(loader, server->url().c_str(), "/ext/dl/file");
        ASSERT_TRUE(test::wait_until([&] { return watch.is_done.load(); }));
        fetch_loader_free(loader);
        EXPECT_EQ(watch.status, expected);
        if (expected == FetchStatusOk) {
            EXPECT_EQ(test::read_file("/ext/dl/file"), "gone");
        } else {
            EXPECT_EQ(watch.states, "Connecting to server...;Incomplete response body;");
            EXPECT_FALSE(test::read_file("/ext/dl/file"));
        }
    }
}

}  // namespace

namespace {

TEST(Fetch, MalformedAndEndlessResponsesEndWithoutHarm) {
    test::join_wifi();
    test::follow_real_time();
    // Covers random bytes without a head, lengths that overflow or are negative, a malformed
    // status, far more body than announced, a header line beyond the 16 KiB limit and a long body
    // without a length.
    const std::string responses[] = {
        test::random_bytes(3000),
        "HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999999\r\n\r\nabc",
        "HTTP/1.0 200 OK\r\nContent-Length: -5\r\n\r\nabc",
        "HTTP/1.0 2x0\r\n\r\n",
        "HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\n" + std::string(100000, 'x'),
        "HTTP/1.0 200 OK\r\n" + std::string(20000, 'h') + "\r\n\r\n",
        "HTTP/1.0 200 OK\r\n\r\n" + test::random_bytes(3 * 1024 * 1024),
    };
    for (const std::string& response : responses) {
        const test::CannedServer server{response};
        // Success and error are both acceptable here. What counts is that each run returns without
        // a crash, and nobody has asked for an abort.
        EXPECT_NE(fetch(server.url()).status, FetchStatusAborted);
    }
}

}  // namespace
