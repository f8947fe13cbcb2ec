/*
 * Checks the header-block parser, the lookup and replace calls, the method helpers and the
 * status-line parser against fixed tables, then against local servers and random bytes. Block
 * tests go through parse(), which turns a result into plain pairs that compare in one step. For a
 * real server, ask() fetches a raw head together with curl's report of the same response, and
 * expect_as_curl_reports() splits off the status line and hands the rest to parse().
 */
#include "lib/http_message/http_headers.h"

#include <gmock/gmock.h>
#include <json/reader.h>

#include <fstream>
#include <random>
#include <sstream>

#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/kernel.h"

namespace {

using namespace std::string_literals;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A false ok does not imply empty pairs: headers accepted before the bad line are still listed.
struct Parsed {
    bool ok;
    Pairs pairs;
};

Parsed parse(std::string_view block) {
    HttpHeaders headers;
    const bool ok = http_headers_parse(&headers, block.data(), block.size());
    Pairs pairs;
    for (const HttpHeader& header : headers.items) {
        // Copied into strings, because headers is destroyed on return.
        pairs.emplace_back(header.key.view(), header.value.view());
    }
    return {ok, pairs};
}

TEST(HttpHeaders, ParsesBlocksStrictly) {
    // An empty line ends the block, so "ignored" is not read. A last line without its \r\n is
    // dropped and the parse still succeeds, but a stray \r or \n in it fails, as in "A:\n". The s
    // suffix keeps embedded zero bytes; without it "Set\0Cookie" would be cut to "Set".
    const std::vector<std::tuple<std::string, bool, Pairs>> cases{
        {"A:  x y  \r\nB:\r\n\r\nignored", true, {{"A", "x y"}, {"B", ""}}},
        {"A:\tv\t\r\n", true, {{"A", "v"}}},
        {"A: 1\r\nB: unfinished", true, {{"A", "1"}}},
        {"\r\nA: 1\r\n", true, {}},
        {"A: 1\r\n B: 2\r\n", false, {{"A", "1"}}},
        {"NoColon\r\n", false, {}},
        {": empty key\r\n", false, {}},
        {"A B: 1\r\n", false, {}},
        {"A\n: 1\r\n", false, {}},
        {"A: one\ntwo\r\n", false, {}},
        {"A: 1 \nB: 2\r\n", false, {}},
        {"A: 1\rX", false, {}},
        {"A:\n", false, {}},
        {"Set\0Cookie: v\r\n"s, false, {}},
        {"\0A: v\r\n"s, false, {}},
        {"A: 1\r\nB: x\0y\r\n"s, false, {{"A", "1"}}},
        {"A: x \0\r\n"s, false, {}},
        {"A:\0\r\n"s, false, {}},
        {"A\vB: 1\r\n", false, {}},
        {"A\x01: 1\r\n", false, {}},
        {"A: \x1b[2J\r\n", false, {}},
    };
    for (const auto& [block, ok, pairs] : cases) {
        const Parsed parsed = parse(block);
        EXPECT_EQ(parsed.ok, ok) << testing::PrintToString(block);
        EXPECT_EQ(parsed.pairs, pairs) << testing::PrintToString(block);
    }
}

TEST(HttpHeaders, FindsAndReplacesTheLastMatchIgnoringCase) {
    HttpHeaders headers;
    const std::string block = "Set: 1\r\nX-One: a\r\nx-one: b\r\n\r\n";
    ASSERT_TRUE(http_headers_parse(&headers, block.data(), block.size()));
    EXPECT_EQ(http_headers_get(&headers, "X-ONE")->value.view(), "b");
    EXPECT_EQ(http_headers_get(&headers, "none"), nullptr);
    // The parsed headers hold indexes 0 to 2, and the last match is 2. It takes the new spelling
    // of the name as well as the value, while index 1 keeps "a". "New" matches nothing and is
    // appended at 3, which makes four.
    http_headers_set(&headers, "X-oNe", "c");
    http_headers_set(&headers, "New", "d");
    ASSERT_EQ(http_headers_get_count(&headers), 4u);
    EXPECT_EQ(http_headers_get_by_index(&headers, 1)->value.view(), "a");
    EXPECT_EQ(http_headers_get_by_index(&headers, 2)->key.view(), "X-oNe");
    EXPECT_EQ(http_headers_get_by_index(&headers, 2)->value.view(), "c");
    EXPECT_EQ(http_headers_get_by_index(&headers, 3)->key.view(), "New");
}

TEST(HttpMethod, ChecksAndNormalizes) {
    for (const char* method : {"GET", "patch", "M1"}) EXPECT_TRUE(http_method_is_valid(method));
    for (const char* method : {"", "GE T", "X-GET", "G\xc3\xa9T"}) {
        EXPECT_FALSE(http_method_is_valid(method)) << method;
    }
    // "patch" is a valid method yet keeps its case, and "gets" shows that a known name must match
    // whole, not as a prefix.
    for (const auto& [given, normal] : std::vector<std::pair<std::string, std::string>>{
             {"delete", "DELETE"}, {"oPtIoNs", "OPTIONS"}, {"patch", "patch"}, {"gets", "gets"}}) {
        std::string text = given;
        http_method_normalize(text.data());
        EXPECT_EQ(text, normal);
    }
}

TEST(HttpResponse, ReadsOnlyAWellFormedStatusLine) {
    struct Case {
        std::string data;
        bool ok;
        uint32_t status;
        std::string text;
        std::string headers;
    };
    // On success, headers is everything after the first \r\n, the closing empty line included, so
    // a head without fields leaves "\r\n". Failing rows give no further members, as the loop stops
    // before comparing them.
    const std::vector<Case> cases{
        {"HTTP/1.1 200 OK\r\nA: b\r\n\r\n", true, 200, "OK", "A: b\r\n\r\n"},
        {"HTTP/1.0 404 \r\n\r\n", true, 404, "", "\r\n"},
        {"HTTP/2.0 503 Busy now\r\n", true, 503, "Busy now", ""},
        {"HTTP/1.1 200 \r\n", true, 200, "", ""},
        {"HTTP/1.1 200 \r", false},         // 14 bytes
        {"HTTP/1.1 20 OK\r\n\r\n", false},  // two digits
        {"HTTP/11 200 OK\r\n\r\n", false},
        {"HTTP/1.1 200 OK\rX\r\n", false},
        {"HTTP/1.1 200 OK no end", false},
        {"HTTX/1.1 200 OK\r\n\r\n", false},
    };
    for (const Case& c : cases) {
        HttpResponse response;
        http_response_init(&response);
        EXPECT_EQ(http_response_parse(&response, c.data.data(), c.data.size()), c.ok) << c.data;
        if (!c.ok) continue;
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.status_text.view(), c.text);
        EXPECT_EQ(response.headers.view(), c.headers);
    }
}

/// The head of a real server's answer as it came, and curl's account of it.
struct Peer {
    std::string raw;
    long code;
    Json::Value headers;  ///< Lower-case names, each with its values in order.
    // Kept apart from headers, because a Json::Value object does not preserve the order of its
    // members.
    std::vector<std::string> order;
};

Peer ask(const test::HostFolder& folder, const std::string& server, const std::string& scheme) {
    // Binding port 0 lets the system pick a free port, and the server text must name it as $port.
    // One shell runs everything, since $port and $server exist only there. The loop polls because
    // the server starts in the background and may not be listening yet; -k accepts the self-signed
    // certificate.
    folder.run("port=$(python3 -c 'import socket; s = socket.socket();"
               " s.bind((\"127.0.0.1\", 0)); print(s.getsockname()[1])');" +
               server +
               " >/dev/null 2>&1 & server=$!;"
               "until curl -sk -o /dev/null " +
               scheme +
               "://127.0.0.1:$port/; do sleep 0.05; done;"
               "curl -sk -D raw -o /dev/null -w '%{response_code} %{header_json}' " +
               scheme + "://127.0.0.1:$port/ > report; kill $server");
    std::ifstream raw{folder.path() / "raw", std::ios::binary};
    std::ifstream report{folder.path() / "report"};
    Peer peer{std::string{std::istreambuf_iterator<char>{raw}, {}}};
    // Stops at the space after the number, which leaves the JSON for the next read.
    report >> peer.code;
    const std::string json{std::istreambuf_iterator<char>{report}, {}};
    Json::CharReaderBuilder builder;
    std::string errors;
    std::istringstream stream{json};
    EXPECT_TRUE(Json::parseFromStream(builder, stream, &peer.headers, &errors)) << errors;
    // The keys of curl's object come in the order of the head.
    for (size_t at = json.find("\n\""); at != std::string::npos; at = json.find("\n\"", at + 1)) {
        // For "\n\"date\"" found at 0, the name starts at 2 and its closing quote is at 6, so its
        // length is 6 - 0 - 2 = 4.
        peer.order.push_back(json.substr(at + 2, json.find('"', at + 2) - at - 2));
    }
    // The first name follows the opening brace, not a newline, so the loop above misses it and it
    // goes in at the front.
    const size_t first = json.find("{\"");
    if (first != std::string::npos) {
        peer.order.insert(peer.order.begin(),
                          json.substr(first + 2, json.find('"', first + 2) - first - 2));
    }
    return peer;
}

void expect_as_curl_reports(const Peer& peer) {
    HttpResponse response;
    http_response_init(&response);
    ASSERT_TRUE(http_response_parse(&response, peer.raw.data(), peer.raw.size())) << peer.raw;
    EXPECT_EQ(response.status, peer.code);
    const Parsed parsed = parse(response.headers.view());
    ASSERT_TRUE(parsed.ok) << peer.raw;
    // An empty parse would otherwise agree with an empty report.
    ASSERT_FALSE(parsed.pairs.empty());
    std::vector<std::string> order;
    std::map<std::string, std::vector<std::string>> values;
    for (auto [key, value] : parsed.pairs) {
        std::ranges::transform(key, key.begin(), ::tolower);
        // Must run before values[key] creates the entry. A repeated name is listed once, at its
        // first place, and collects its values in order.
        if (!values.contains(key)) order.push_back(key);
        values[key].push_back(value);
    }
    EXPECT_EQ(order, peer.order);
    for (const auto& [key, list] : values) {
        // A name absent from curl's report reads as a null value of size 0 and fails here, before
        // its values are indexed.
        ASSERT_EQ(peer.headers[key].size(), list.size()) << key;
        for (size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(peer.headers[key][static_cast<int>(i)].asString(), list[i]) << key;
        }
    }
}

TEST(HttpResponse, ReadsRealServersAsCurlDoes) {
    const test::HostFolder folder;
    expect_as_curl_reports(ask(folder, "python3 -m http.server $port --bind 127.0.0.1", "http"));
    // Writes the key and certificate that the second server loads by relative name, so it has to
    // come first.
    folder.run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
               " -keyout key.pem -out cert.pem -days 1 -subj /CN=localhost 2>/dev/null");
    expect_as_curl_reports(ask(
        folder, "openssl s_server -accept $port -www -cert cert.pem -key key.pem -quiet", "https"));
}

TEST(HttpHeaders, RandomHeadsCrashNothing) {
    // The fixed seed repeats the same inputs on every run.
    std::mt19937 random{7};
    const std::string alphabet = "Ab:- \t\r\n\x01\xff";
    for (int round = 0; round < 20000; ++round) {
        std::string data(random() % 64, '\0');
        for (char& c : data) c = alphabet[random() % alphabet.size()];
        // The alphabet has no "H", so without this prefix no input could get past the start of a
        // status line.
        if (round % 2) data = "HTTP/1.1 200 " + data;
        HttpResponse response;
        http_response_init(&response);
        (void)http_response_parse(&response, data.data(), data.size());
        (void)parse(data);
    }
}

}  // namespace
