// fetch against servers on the host: the Response, its body methods and its body stream.
#include <gmock/gmock.h>

#include <optional>

#include "applications/services/js_runner/app.h"
#include "tests/unit/applications/services/js_runner/script.h"
#include "tests/unit/harness/canned_server.h"
#include "tests/unit/harness/wifi.h"

namespace {

using testing::HasSubstr;

// Fixture for scripts that fetch from servers in the test process. The member `script` has an
// initializer, so its context is built before the constructor's body joins the network and
// switches to real time.
class JsFetch : public testing::Test {
protected:
    JsFetch() {
        test::join_wifi();
        test::follow_real_time();
    }

    /// Runs `code` with `url` bound to the server's address.
    std::string run(const test::CannedServer& server, const std::string& code,
                    const std::string& path = "/") {
        // `url` is pasted unescaped into a single-quoted literal, so a path must hold no quote,
        // backslash or line break. The code runs as a module, which is why it may use `await` at
        // its top level and why `const url` can be declared again by the next run in the same
        // context.
        return script->run_source("const url = '" + server.url(path) + "';\n" + code);
    }

    // Optional so that a test can destroy the context in the middle of its body and build a new
    // one, as the abort test does each round.
    std::optional<test::Script> script{std::in_place};
};

// One response is checked from status line to body. The head has no Content-Length, so the body
// ends where the connection closes.
TEST_F(JsFetch, GivesAResponseWhoseBodyIsReadOnce) {
    const test::CannedServer server{"HTTP/1.0 201 Made\r\nX-One: 1\r\nx-two: 2\r\n\r\nhello"};
    // Arguments are evaluated from left to right, so `bodyUsed` in the fourth log is read after
    // `text()` has finished and prints true. The fragment `#part` is missing from `r.url`, while
    // the query stays. Header names come out in the case in which they were sent, and 201 counts
    // as `ok`.
    EXPECT_EQ(run(server,
                  "const r = await fetch(url);"
                  "console.log(r.status, r.statusText, r.ok, r.type, r.url, r instanceof Response);"
                  "console.log([...r.headers.entries()].join(';'), r.bodyUsed);"
                  "console.log(await r.text(), r.bodyUsed);"
                  "for (const again of ['text', 'json', 'bytes'])"
                  "  await r[again]().catch((e) => console.log(e.name, e.message));"
                  "await fetch().catch((e) => console.log(e.message));",
                  "/p?q=1#part"),
              "201 Made true basic " + server.url("/p?q=1") +
                  " true\n"
                  "X-One,1;x-two,2 false\n"
                  "hello true\n"
                  "TypeError Body is already in use\n"
                  "TypeError Body is already in use\n"
                  "TypeError Body is already in use\n"
                  "At least 1 argument required, but only 0 passed\n");
    // Each rejection above is caught by the script; an uncaught one would make the run finish with
    // an error.
    EXPECT_EQ(script->finished, JsRunnerErrorNone);
    // The line breaks on both sides make this match a whole header line, not a part of some other
    // value.
    EXPECT_THAT(server.requests(), HasSubstr("\r\nX-zelpora-fetch: js\r\n"));
}

TEST_F(JsFetch, EachBodyMethodTakesTheWholeBody) {
    struct Case {
        const char* body;
        const char* method;
        // Compared as a prefix. The rows that end in a newline fix the whole first line, while the
        // SyntaxError row leaves the parser's message open.
        const char* printed;
    };
    // The same bytes go through different methods to show where they part. "h\xc3\xa9!" is three
    // characters as text but four bytes, 104,195,169,33. "\xff\xfe" is not UTF-8, so `text`
    // rejects it, while `arrayBuffer` takes its 2 bytes as they are. An empty body gives
    // `undefined` from `json` instead of a SyntaxError.
    const Case cases[] = {
        {"", "text", "string \n"},
        {"", "json", "undefined undefined\n"},
        {"", "arrayBuffer", "object 0\n"},
        {"", "bytes", "object \n"},
        {"h\xc3\xa9!", "text", "string h\xc3\xa9!\n"},
        {"h\xc3\xa9!", "bytes", "object 104,195,169,33\n"},
        {"\xff\xfe", "text", "rejected TypeError Invalid UTF-8\n"},
        {"\xff\xfe", "arrayBuffer", "object 2\n"},
        {"{\"a\": [1, 2]}", "json", "object {\"a\":[1,2]}\n"},
        {"{\"a\": ", "json", "rejected SyntaxError"},
        {"abc", "blob", "rejected Error unimplemented\n"},
        {"abc", "formData", "rejected Error unimplemented\n"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string{each.method} + " of " + each.body);
        const test::CannedServer server{std::string{"HTTP/1.0 200 OK\r\n\r\n"} + each.body};
        // The order of the tests in `shown` matters: `typeof` is 'object' for an ArrayBuffer and a
        // Uint8Array too, so both are picked out before the JSON branch. The `try` turns a
        // rejection into a printed line, so the success and failure rows share one script.
        const std::string printed =
            run(server, std::string{"const r = await fetch(url);"
                                    "try {"
                                    "  const v = await r."} +
                            each.method +
                            "();"
                            "  const shown = v instanceof ArrayBuffer ? v.byteLength"
                            "    : v instanceof Uint8Array ? v.join() : typeof v == 'object'"
                            "    ? JSON.stringify(v) : v;"
                            "  console.log(typeof v, shown);"
                            "} catch (e) { console.log('rejected', e.name, e.message) }");
        EXPECT_THAT(printed, testing::StartsWith(each.printed));
    }
    // A body of many chunks comes whole, as it was sent.
    std::string alphabet;
    // Letter i is 'a' + i % 26. The script rebuilds the same text from 770 alphabets, 20020
    // letters, cut to 20000, so both end in 'f' (19999 % 26 = 5).
    for (int i = 0; i < 20000; ++i) alphabet += static_cast<char>('a' + i % 26);
    const test::CannedServer server{"HTTP/1.0 200 OK\r\n\r\n" + alphabet};
    // The body is fetched twice because a Response gives its body once. The first pass compares
    // decoded text and the second compares each byte, so a lost, doubled or swapped chunk shows in
    // either form.
    EXPECT_EQ(run(server, "const sent = 'abcdefghijklmnopqrstuvwxyz'.repeat(770).slice(0, 20000);"
                          "const text = await (await fetch(url)).text();"
                          "const bytes = new Uint8Array(await (await fetch(url)).arrayBuffer());"
                          "console.log(text === sent, bytes.length,"
                          "  bytes.every((byte, i) => byte == sent.charCodeAt(i)));"),
              "true 20000 true\n");
}

// Where an error shows up depends on when it happens: before the head is complete, `fetch` itself
// rejects; after it, `fetch` has already resolved and the error goes to whatever reads the body.
TEST_F(JsFetch, TransferErrorsRejectTheFetchOrReachTheBodysConsumer) {
    // The client's own message; a connection that closes before any head has none of its own.
    const test::CannedServer nothing{""};
    EXPECT_EQ(run(nothing, "await fetch(url).catch((e) => console.log(e.name, e.message));"),
              "TypeError Connection closed unexpectedly\n");
    // Only the name is printed, so the test does not depend on how the client words a failed
    // connection.
    EXPECT_EQ(
        script->run_source("await fetch('http://10.0.2.2:1/').catch((e) => console.log(e.name));"),
        "TypeError\n");

    // Promises 10 bytes and sends 3. The declared length is what turns the early close into an
    // error; without it, the close would just end the body.
    const test::CannedServer short_body{"HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc"};
    // `text()` rejects as a whole, so the script is not handed "abc" as if it were the full body.
    EXPECT_EQ(run(short_body, "const r = await fetch(url);"
                              "await r.text().catch((e) => console.log(e.name, e.message));"),
              "TypeError Incomplete response body\n");
    // Iteration passes on what has arrived before it throws: the chunk of 3 bytes is already in
    // `got` when the error comes.
    EXPECT_EQ(run(short_body, "const r = await fetch(url); const got = [];"
                              "try { for await (const chunk of r.body) got.push(chunk.length) }"
                              "catch (e) { console.log(e.name, e.message, got.join()) }"),
              "TypeError Incomplete response body 3\n");
    // A reader reports the failure in two ways. The read that meets it resolves with `done` true
    // and the message as its value, while `closed` rejects with "Stream error". The handler on
    // `closed` is attached before the first read, so the rejection already has one when it
    // happens.
    EXPECT_EQ(
        run(short_body, "const reader = (await fetch(url)).body.getReader();"
                        "const closed = reader.closed.catch((e) => 'closed: ' + e.message);"
                        "console.log(JSON.stringify(await reader.read()));"
                        "console.log(JSON.stringify(await reader.read()));"
                        "console.log(await closed, await reader.closed.catch((e) => e.message));"),
        "{\"value\":{\"0\":97,\"1\":98,\"2\":99},\"done\":false}\n"
        "{\"value\":\"Incomplete response body\",\"done\":true}\n"
        "closed: Stream error Stream error\n");
}

// `getReader` locks the stream. While the lock is held, a second reader, an iterator and `cancel`
// on the stream throw at once and `text()` rejects, yet the first reader must still get the whole
// body.
TEST_F(JsFetch, TheBodyStreamHasOneConsumerAndCanBeCancelled) {
    const test::CannedServer server{"HTTP/1.0 200 OK\r\n\r\nabcdef"};
    // The failed attempts come before the first read, so "abcdef" at the end shows that they took
    // nothing. A read past the end gives `done` without a value, which JSON leaves out, and
    // `closed` then resolves to undefined.
    EXPECT_EQ(
        run(server, "const r = await fetch(url); const reader = r.body.getReader();"
                    "try { r.body.getReader() } catch (e) { console.log(e.message) }"
                    "try { r.body[Symbol.asyncIterator]() } catch (e) { console.log(e.message) }"
                    "try { r.body.cancel() } catch (e) { console.log(e.message) }"
                    "await r.text().catch((e) => console.log(e.message));"
                    "const chunks = [];"
                    "for (let got; !(got = await reader.read()).done; ) chunks.push(...got.value);"
                    "console.log(String.fromCharCode(...chunks), r.bodyUsed);"
                    "console.log(JSON.stringify(await reader.read()), await reader.closed);"),
        "Data is already in use\n"
        "Data is already in use\n"
        "Invalid state: body is locked\n"
        "Body is already in use\n"
        "abcdef true\n"
        "{\"done\":true} undefined\n");
    // A stream never read: cancelled, the transfer stops, and nothing reads the body after.
    const test::CannedServer endless{"HTTP/1.0 200 OK\r\n\r\n" + std::string(100000, 'x'), 30};
    // Cancelling counts as using the body: `bodyUsed` turns true although no byte was read, and
    // `text()` is then refused.
    EXPECT_EQ(run(endless, "const r = await fetch(url);"
                           "console.log(await r.body.cancel(), r.bodyUsed);"
                           "await r.text().catch((e) => console.log(e.message));"),
              "undefined true\nBody is already in use\n");
    // A loop left early stops the transfer too, and the run ends well before the server does.
    const test::CannedServer another{"HTTP/1.0 200 OK\r\n\r\n" + std::string(100000, 'x'), 30};
    // Taken before the run so that the connection and the head count towards the limit as well.
    const uint32_t started = daxo_get_tick();
    EXPECT_EQ(run(another, "const r = await fetch(url);"
                           "for await (const chunk of r.body) break;"
                           "console.log(r.bodyUsed);"),
              "true\n");
    // The frequency is in ticks per second, so the limit is three seconds. The unsigned difference
    // holds even if the tick counter wraps in between.
    EXPECT_LT(daxo_get_tick() - started, 3 * daxo_kernel_get_tick_frequency());
    // A reader let go of at once: nobody can read the body now, and what comes of it goes at once
    // instead of filling the app's share of the heap.
    const test::CannedServer large{"HTTP/1.0 200 OK\r\n\r\n" + std::string(2 * 1024 * 1024, 'x')};
    EXPECT_EQ(run(large, "const r = await fetch(url); r.body.getReader(); console.log('let go');"),
              "let go\n");
    // Had the 2 MiB piled up behind the abandoned reader until the budget ran out, the run would
    // have finished as out of memory.
    EXPECT_EQ(script->finished, JsRunnerErrorNone);
}

TEST_F(JsFetch, HostileRequestsAndBombsReachOnlyTheScript) {
    const test::CannedServer server{"HTTP/1.0 200 OK\r\n\r\nok"};
    // Setters on Object's prototype and getters that throw meet only the script->
    EXPECT_EQ(run(server, "for (const name of ['status', 'ok', 'body', 'headers', 'url', 'type'])"
                          "  Object.defineProperty(Object.prototype, name,"
                          "    {set() { throw new Error('setter') }, configurable: true});"
                          "const r = await fetch(url); console.log(r.status, await r.text());"
                          "await fetch(url, {get method() { throw new Error('getter') }})"
                          "  .catch((e) => console.log(e.message));"
                          "globalThis.Request = function () { throw new Error('fake') };"
                          "console.log((await fetch(url)).status);"),
              "200 ok\ngetter\n200\n");

    // What a run leaves is checked as its context goes: every charge must have come back.
    run(server, "while (true) fetch(url);");
    // The loop never awaits, so no promise handler gets a turn while requests pile up, and the
    // budget is what ends the run.
    EXPECT_EQ(script->finished, JsRunnerErrorOutOfMemory);
    // The same context still evaluates a snippet, so the failed run has not left the budget
    // exhausted.
    EXPECT_EQ(script->eval("'still here'"), "still here\n");
    // A body that a body method cannot collect within the budget: the script never sees a part of
    // it as the whole. It is as large as the whole budget, since whether a smaller one fits depends
    // on the pieces in which it happens to arrive, as the collection grows by doubling.
    const test::CannedServer large{"HTTP/1.0 200 OK\r\n\r\n" + std::string(JsBudget::kLimit, 'x')};
    // On success `body` is an ArrayBuffer and its length is printed after 'got'; on rejection it
    // is the message, which has no `byteLength`. Printing nothing passes too, since the run may
    // end before the log.
    EXPECT_THAT(run(large, "const r = await fetch(url);"
                           "await new Promise((done) => setTimeout(done, 2000));"
                           "const body = await r.arrayBuffer().catch((e) => e.message);"
                           "console.log(body.byteLength ? 'got ' + body.byteLength : body);"),
                testing::Not(HasSubstr("got")));
    EXPECT_EQ(script->finished, JsRunnerErrorOutOfMemory);
}

// The run is left with a pending `text()`, a pending read, a long timer and an input listener. The
// abort has to get past them all, and the join must succeed before the context is destroyed.
TEST_F(JsFetch, AnAbortEndsTheRunOnceItsTransfersHaveEnded) {
    // This `run` hides the fixture's method of the same name, so the body calls `js_runner_run`
    // directly.
    for (int run = 0; run < 3; ++run) {
        // A server holds one connection at a time.
        const test::CannedServer slow{"HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc", 30};
        const test::CannedServer streamed{"HTTP/1.0 200 OK\r\n\r\nabc", 30};
        test::write_file("/ext/test/slow.js",
                         "const r = await fetch('" + slow.url() +
                             "'); r.text(); const reader = (await fetch('" + streamed.url() +
                             "')).body.getReader(); reader.read(); setTimeout(() => {}, 100000);"
                             "listen('input', () => {}); console.log('waiting');");
        const JsRunnerRunResult started =
            js_runner_run(script->handle, "/ext/test/slow.js", nullptr, nullptr);
        ASSERT_EQ(started.error, JsRunnerErrorNone);
        // 'waiting' is logged last, after both fetches have resolved, so the abort meets two
        // transfers that are under way.
        EXPECT_TRUE(
            test::wait_until([&] { return script->console.find("waiting") != std::string::npos; }));
        js_runner_abort(started.handle);
        EXPECT_EQ(js_runner_join(started.handle, 5000), JsRunnerErrorNone);
        // Every charge comes back as the context goes, or the system stops.
        script.reset();
        // Gives the next round, and after the last one the fixture, a live script again. Both
        // servers outlive the old context, as they go at the end of the round.
        script.emplace();
    }
}

}  // namespace

namespace {

// These reject with a plain Error, unlike the transfer errors above, which are TypeErrors.
TEST_F(JsFetch, AMalformedHeadIsReportedAsSuch) {
    struct Case {
        const char* name;
        const char* head;
    };
    // Only CR LF ends a header line, so a lone CR or LF counts as a bad character inside a value,
    // and a line that starts with spaces is not joined to the one before it. Each head is
    // otherwise complete and has a body, so nothing but the named defect can cause the rejection.
    const Case cases[] = {
        {"no colon", "HTTP/1.0 200 OK\r\nNoColon\r\n\r\nbody"},
        {"a space in the key", "HTTP/1.0 200 OK\r\nA B: 1\r\n\r\nbody"},
        {"an empty key", "HTTP/1.0 200 OK\r\n: 1\r\n\r\nbody"},
        {"a space before the colon", "HTTP/1.0 200 OK\r\nA : 1\r\n\r\nbody"},
        {"a folded line", "HTTP/1.0 200 OK\r\nA: 1\r\n  2\r\n\r\nbody"},
        {"a bare LF in a value", "HTTP/1.0 200 OK\r\nA: 1\n2\r\n\r\nbody"},
        {"a bare CR in a value", "HTTP/1.0 200 OK\r\nA: 1\r2\r\n\r\nbody"},
        {"a vertical tab in the key", "HTTP/1.0 200 OK\r\nA\vB: 1\r\n\r\nbody"},
        {"a form feed in the key", "HTTP/1.0 200 OK\r\nA\fB: 1\r\n\r\nbody"},
        {"an escape in a value", "HTTP/1.0 200 OK\r\nA: \x1b[2J\r\n\r\nbody"},
    };
    for (const Case& each : cases) {
        const test::CannedServer server{each.head};
        EXPECT_EQ(run(server, "await fetch(url).catch((e) => console.log(e.name, e.message));"),
                  "Error Error parsing headers\n")
            << each.name;
    }
}

// Written by the console callback and read by the test once the run has been joined.
size_t budget_used;

TEST_F(JsFetch, AnUnreadBodyHoldsItsSenderAndASlowReaderGetsItAll) {
    // Each console piece notes the most that the app's budget held.
    script->on_piece = [](const std::string&) {
        // Keeps the peak, but samples it only when the script prints, which is why the unread
        // script logs an empty line every 50 ms.
        budget_used = std::max(budget_used, js_runner_current_app()->budget.used());
    };
    std::string body;
    // 65536 lines of 16 bytes make exactly 1 MiB. The period of 16 lets the reader work out which
    // character belongs at an offset.
    for (int i = 0; i < 1024 * 1024 / 16; ++i) body += "0123456789abcde\n";
    const test::CannedServer server{"HTTP/1.0 200 OK\r\n\r\n" + body, 30};
    // States its length, so a body cut short would be an error here and not a normal end.
    const test::CannedServer measured{
        "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body};

    // Never read, the body waits in the server: the script holds a bounded part of it, and ends
    // when it is ended.
    budget_used = 0;
    test::write_file("/ext/test/unread.js", "console.log(''); const r = await fetch('" +
                                                server.url() +
                                                "'); const start = Date.now();"
                                                "setInterval(() => console.log(''), 50);");
    const JsRunnerRunResult unread =
        js_runner_run(script->handle, "/ext/test/unread.js", nullptr, nullptr);
    ASSERT_EQ(unread.error, JsRunnerErrorNone);
    // A timeout is the expected result. If the unread body filled the budget, the run would end
    // early and this join would succeed.
    const JsRunnerError waited = js_runner_join(unread.handle, 3000);
    EXPECT_EQ(waited, JsRunnerErrorTimeout) << "the run ended by itself";
    if (waited == JsRunnerErrorTimeout) {
        js_runner_abort(unread.handle);
        EXPECT_EQ(js_runner_join(unread.handle, 5000), JsRunnerErrorNone);
    }
    // Zero would mean that the callback never ran, and the upper limit below would then prove
    // nothing.
    EXPECT_GT(budget_used, 0u);
    // 64 KiB is a sixteenth of the body, so most of it must still be on the sender's side.
    EXPECT_LE(budget_used, 64u * 1024) << "the transfer and what waits of its body";
    script->console.clear();

    // Read late and slowly, the body comes whole and in order: it waits for the reader.
    EXPECT_EQ(run(measured,
                  "const reader = (await fetch(url)).body.getReader();"
                  "await new Promise((go) => setTimeout(go, 3000));"
                  "const lines = '0123456789abcde\\n'.repeat(17);"
                  "let length = 0, wrong = 0, chunks = 0;"
                  "for (;;) {"
                  "  const {value, done} = await reader.read(); if (done) break;"
                  // Byte by byte, the interpreter would keep the chip busy for some 14 s.
                  "  for (let at = 0; at < value.length; at += 256) {"
                  "    const piece = String.fromCharCode.apply(null, value.subarray(at, at + 256));"
                  "    wrong += piece != lines.substr((length + at) % 16, piece.length);"
                  "  }"
                  "  length += value.length;"
                  "  if (++chunks % 4 == 0) await new Promise((go) => setTimeout(go, 50));"
                  "}"
                  "console.log(length, wrong);"),
              "1048576 0\n");
    // The script compared pieces of up to 256 bytes with a slice of `lines` that starts at the
    // piece's offset modulo 16. The largest start is 15, and 15 + 256 = 271 fits in the 272
    // characters of 17 lines. `wrong` counts the pieces that differ, so 0 shows the order was kept
    // as well as the length.
    EXPECT_EQ(script->finished, JsRunnerErrorNone);
}

}  // namespace
