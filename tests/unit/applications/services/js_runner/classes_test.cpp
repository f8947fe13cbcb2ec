/*
 * Checks the URL, Headers, Request and Response classes from the script's side and from the native
 * side. Scripts passed to eval() join what they see into one string, and errors come back with an
 * "E:" prefix. For the native side, call_native() runs a hook on the app's thread, where
 * `__convert` hands it a value; convert() uses this to turn a Request into a JsRequestRecord. The
 * hooks leave their results in static variables, which are read after call_native() returns.
 */
#include "applications/services/js_runner/classes.h"

#include <gmock/gmock.h>

#include "applications/services/js_runner/app.h"
#include "applications/services/js_runner/js_util.h"
#include "tests/unit/applications/services/js_runner/script.h"

namespace {

TEST(JsUrl, GivesItsPartsReadOnly) {
    test::Script script;
    // Parsing normalises the text: scheme and host become lower case, and the space in the path
    // becomes %20. `host` includes the port, `hostname` does not.
    EXPECT_EQ(script.eval("const u = new URL('HTTP://Box:8080/a b?q=1#top');"
                          "[u.href, u.origin, u.protocol, u.host, u.hostname, u.port, u.pathname,"
                          " u.search, u.hash].join('|')"),
              "http://box:8080/a%20b?q=1#top|http://box:8080|http:|box:8080|box|8080|/a%20b|"
              "?q=1|#top\n");
    // Without a port the property is an empty string, and a missing path becomes "/".
    EXPECT_EQ(script.eval("const v = new URL('http://box'); [v.port === '', v.pathname,"
                          " v.toString() === v.href].join()"),
              "true,/,true\n");
    for (const auto& [call, error] : std::vector<std::pair<std::string, std::string>>{
             {"new URL()", "TypeError: At least 1 arguments required"},
             {"new URL('nowhere')", "TypeError: Invalid URL"},
             {"new URL('http://box\\0.example/')", "TypeError: Invalid URL"},
             {"URL('http://box')", "TypeError: Class constructor cannot be invoked without 'new'"},
             {"Object.getOwnPropertyDescriptor(URL.prototype, 'href').get.call({})",
              "TypeError: Invalid \"this\" value"},
         }) {
        EXPECT_EQ(script.eval(call), "E:" + error + "\n") << call;
    }
}

TEST(JsHeaders, KeepsOneEntryPerNameWhateverTheCase) {
    test::Script script;
    // A later set() replaces both value and spelling: 'Content-Type' with 'a' becomes
    // 'content-type' with 'b'. The constructor's argument has no effect. The iterator `it` is made
    // before the entries and still sees them, and forEach() passes its second argument on as
    // `this`.
    EXPECT_EQ(
        script.eval("const h = new Headers({ignored: 1}); const it = h.keys();"
                    "h.set('Content-Type', 'a'); h.set('content-type', 'b'); h.set('X', 1);"
                    "const seen = []; h.forEach(function (v, k, o) {"
                    "  seen.push(v + '=' + k + (o === h) + this.mark); }, {mark: '!'});"
                    "[h.get('CONTENT-TYPE'), String(h.get('none')), h.has('x'), [...it].join(),"
                    " JSON.stringify([...h.entries()]), [...h.values()].join(), seen.join()]"
                    ".join('|')"),
        "b|null|true|content-type,X|[[\"content-type\",\"b\"],[\"X\",\"1\"]]|b,1|"
        "b=content-typetrue!,1=Xtrue!\n");
    // `h` is still the object made by the script above, since both run in the same test::Script.
    EXPECT_EQ(script.eval("h.get()"), "E:TypeError: At least 1 arguments required\n");
    EXPECT_EQ(script.eval("h.set('a')"), "E:TypeError: At least 2 arguments required\n");
    EXPECT_EQ(script.eval("h.forEach(1)"), "E:TypeError: Function argument required\n");
    // An error thrown in the callback is not swallowed by forEach() but reaches its caller.
    EXPECT_EQ(script.eval("h.forEach(() => { throw new Error('stop') })"), "E:Error: stop\n");
}

TEST(JsRequest, HoldsWhatTheScriptGave) {
    test::Script script;
    // The method stays 'get' as written. The member `other` is not taken over, which join() shows
    // as an empty field. A Request given as the first argument serves as a base: `c` keeps its
    // method, while the second argument overrides the url.
    EXPECT_EQ(
        script.eval("const r = new Request('http://box/', {method: 'get', body: 1,"
                    " other: 2}); const c = new Request(r, {url: 'http://other/'});"
                    "[r instanceof Request, r.url, r.method, r.body, r.other, c.url, c.method]"
                    ".join()"),
        "true,http://box/,get,1,,http://other/,get\n");
    EXPECT_EQ(script.eval("new Request(1)"), "E:TypeError: Invalid URL\n");
    EXPECT_EQ(script.eval("new Request('http://box/', 1)"), "E:TypeError: Invalid parameter\n");
    // An inherited setter is never met: the members are the object's own.
    EXPECT_EQ(script.eval("Object.defineProperty(Object.prototype, 'url', {set() { throw 1; }});"
                          "new Request('http://box/').url"),
              "http://box/\n");
}

/// Converts `new Request(...)` made of `arguments` on the app thread.
struct Conversion {
    // The text of what the conversion threw, or empty on success.
    std::string thrown;
    JsRequestRecord record;
};

Conversion convert(test::Script& script, const std::string& arguments) {
    // Static storage lets the hook use these without a capture. `result` is reset on each call,
    // because the previous one moved its content out.
    static Conversion result;
    static std::string source;
    result = {};
    source = "__convert(new Request(" + arguments + "))";
    // The conversion runs in a native function of the app, on its thread.
    const test::Script::Hook hook = [](JSContext* context, JSValueConst request) {
        // The parser returns the thrown value itself, and undefined stands for success.
        const JsValue thrown{context, js_fetch_request_parse(context, request, &result.record)};
        if (!JS_IsUndefined(thrown)) {
            const JsCString text{context, thrown};
            // Turning the thrown value into text can itself fail and give null, hence the "?".
            result.thrown = text ? text.c_str() : "?";
        }
    };
    script.call_native(source, hook);
    return std::move(result);
}

TEST(JsRequest, AnOverwrittenGlobalReachesOnlyTheScript) {
    test::Script script;
    static std::string url;
    // The script replaces Request and plants a setter that throws. Native code that looked up the
    // global, or assigned `url` in the ordinary way, would run into one of them.
    script.call_native(
        "globalThis.Request = function () { throw 'replaced'; };"
        "Object.defineProperty(Object.prototype, 'url', {set() { throw 1; }});"
        "__convert('http://box/')",
        [](JSContext* context, JSValueConst input) {
            JsRequestRecord record;
            const JsValue request{context, js_request_construct(context, input, JS_UNDEFINED)};
            const JsValue thrown{context, js_fetch_request_parse(context, request, &record)};
            url = JS_IsUndefined(thrown) ? record.url.c_str() : "thrown";
        });
    EXPECT_EQ(url, "http://box/");
}

TEST(JsRequest, ConvertsIntoWhatTheClientSends) {
    test::Script script;
    Conversion plain = convert(script, "'http://box/api?x=1#frag'");
    EXPECT_EQ(plain.thrown, "");
    // The fragment is cut off, as HTTP does not send it to the server.
    EXPECT_EQ(plain.record.url.view(), "http://box/api?x=1");
    EXPECT_EQ(plain.record.method.get(), nullptr);
    // The conversion adds its own mark even when the script gave no headers.
    ASSERT_EQ(plain.record.headers.size(), 1u);
    EXPECT_EQ(plain.record.headers[0].view(), "X-zelpora-fetch: js");
    EXPECT_FALSE(plain.record.has_body);

    // A useDeviceKey of 1 selects the device's certificate. The script's own x-ZELPORA-fetch is
    // found whatever its case and gives way to the mark at the same place; the later name that
    // merely contains the mark is dropped.
    Conversion full = convert(script, "'http://box/', {method: 'delete', body: {a: 1},"
                                      " dispatcher: {connect: {useDeviceKey: 1}},"
                                      " headers: {'x-ZELPORA-fetch': 'no', 'A': '', 'b': 'v  w',"
                                      " 'my-x-zelpora-fetch-2': 'again'}}");
    EXPECT_EQ(full.thrown, "");
    EXPECT_EQ(full.record.method.view(), "DELETE");
    EXPECT_EQ(full.record.body, "[object Object]");
    EXPECT_EQ(full.record.client_cert, TlsClientCertTypeDevice);
    std::vector<std::string> headers;
    for (const daxo::String& header : full.record.headers) headers.emplace_back(header.view());
    // An empty value keeps the colon and the space after the name, and the double space inside a
    // value stays.
    EXPECT_EQ(headers, (std::vector<std::string>{"X-zelpora-fetch: js", "A: ", "b: v  w"}));
    EXPECT_TRUE(test::wait_for_console("X-zelpora-fetch header override"));
    EXPECT_TRUE(test::wait_for_console("X-zelpora-fetch header duplication"));

    // As in the Fetch standard, PATCH is not among the methods changed to upper case, so it stays
    // as written.
    EXPECT_EQ(convert(script, "'http://box/', {method: 'patch'}").record.method.view(), "patch");
    // Undefined members and a null body count as absent.
    Conversion absent =
        convert(script, "'http://box/', {method: undefined, headers: undefined, body: null}");
    EXPECT_EQ(absent.thrown, "");
    EXPECT_EQ(absent.record.method.get(), nullptr);
    EXPECT_FALSE(absent.record.has_body);

    std::string many = "'http://box/', {headers: {";
    // Fifteen headers exceed the limit of twelve. One place is kept for the mark, so h0 to h10
    // remain and h11 to h14 are dropped.
    for (int i = 0; i < 15; ++i) many += "h" + std::to_string(i) + ": 'v',";
    Conversion fifteen = convert(script, many + "}}");
    ASSERT_EQ(fifteen.record.headers.size(), 12u);
    EXPECT_EQ(fifteen.record.headers[10].view(), "h10: v");
    EXPECT_EQ(fifteen.record.headers[11].view(), "X-zelpora-fetch: js");

    // A line feed in a value is refused, and so is a tab. What a getter throws comes through
    // unchanged.
    for (const auto& [arguments, thrown] : std::vector<std::pair<std::string, std::string>>{
             {"'nowhere'", "Invalid URL"},
             {"'http://box\\0.example/'", "Invalid URL"},
             {"'http://box/', {method: 'GE T'}", "Invalid method"},
             {"'http://box/', {method: ''}", "Invalid method"},
             {"'http://box/', {headers: 'x'}", "Headers is not an object"},
             {"'http://box/', {headers: {'a b': 'c'}}", "Invalid header"},
             {"'http://box/', {headers: {a: 'line\\nfeed'}}", "Invalid header"},
             {"'http://box/', {headers: {a: 'tab\\t'}}", "Invalid header"},
             {"'http://box/', {headers: {get a() { throw 'getter'; }}}", "getter"},
         }) {
        const Conversion failed = convert(script, arguments);
        EXPECT_EQ(failed.thrown, thrown) << arguments;
        EXPECT_TRUE(failed.record.headers.empty()) << "nothing is left behind";
    }
}

TEST(JsResponse, HeadersAndResponsesComeFromTheNetworksText) {
    test::Script script;
    static std::string seen;
    script.call_native("__convert(0)", [](JSContext* context, JSValueConst) {
        // The value of X-A loses its outer spaces but keeps the inner one, so it reads as "b c".
        const char head[] = "Content-Type: text/plain\r\nX-A:  b c  \r\n\r\n";
        // The size leaves out the literal's closing NUL, which is not part of the text.
        const JsValue headers{context, js_headers_alloc(context, {head, sizeof(head) - 1})};
        const JsValue response{context, js_response_alloc(context, 404, {"Not Found", 9})};
        // A space in a header's name makes the parsing fail, which leaves an exception pending in
        // the context.
        const JsValue bad{context, js_headers_alloc(context, {"A B: c\r\n", 8})};
        // JS_GetException() takes the pending exception and clears it, so it comes before the
        // script calls below.
        const JsValue error{context, JS_GetException(context)};
        // JS_Call() only borrows its arguments, so the wrappers above go on owning these values.
        JSValue args[] = {headers.get(), response.get(), error.get()};
        const char code[] = "(h, r, e) => [h.get('x-a'), r.status, r.statusText, r.ok,"
                            " r instanceof Response, e.message].join('|')";
        // The code evaluates to the arrow function itself, which JS_Call() then runs with the
        // three values. A status of 404 lies outside 200 to 299, so `ok` is false.
        const JsValue show{context, JS_Eval(context, code, sizeof(code) - 1, "<show>", 0)};
        const JsValue text{context, JS_Call(context, show, JS_UNDEFINED, 3, args)};
        // The text is copied into `seen` before the temporary that holds it is destroyed.
        seen = JsCString{context, text}.c_str();
    });
    EXPECT_EQ(seen, "b c|404|Not Found|false|true|Error parsing headers");
}

}  // namespace
