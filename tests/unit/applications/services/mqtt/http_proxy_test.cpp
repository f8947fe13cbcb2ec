#include <gmock/gmock.h>

#include "applications/services/device_name/device_name.h"
#include "applications/services/gui/gui.h"
#include "applications/services/mqtt/http_proxy/request_check.h"
#include "tests/unit/harness/cloud.h"

namespace {

using test::Cloud;
using testing::HasSubstr;
using testing::StartsWith;

constexpr char kVersion[] = "GET /api/version HTTP/1.1\r\n\r\n";
constexpr char kRefusal[] = "HTTP/1.1 422 Unprocessable Entity\r\n\r\n";

std::string post(const std::string& path, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

struct CheckCase {
    std::string payload;
    std::optional<std::string> forwarded;  ///< Nothing if refused; the whole payload if empty.
};

TEST(MqttHttpProxy, JudgesRequestsAsTheServerRoutesThem) {
    const std::string name = post("/api/name", R"({"name":"A"})");
    const CheckCase cases[] = {
        {kVersion, ""},
        {"GET /api/update HTTP/1.1\r\n\r\n", ""},
        {"POST /api/update HTTP/1.1\r\n\r\n", {}},
        {"POST /api/update/ HTTP/1.1\r\n\r\n", {}},
        {"PATCH /api/update HTTP/1.1\r\n\r\n", ""},
        {"DELETE /api/apps HTTP/1.1\r\n\r\n", {}},
        {"DELETE /api/apps/list HTTP/1.1\r\n\r\n", ""},
        {"GET /api HTTP/1.1\r\n\r\n", {}},
        {"GET /api/ HTTP/1.1\r\n\r\n", {}},
        // The server reads methods in any case, and routes by prefixes.
        {"post /api/wifi/connect HTTP/1.1\r\n\r\n", {}},
        {"Delete /api/account HTTP/1.1\r\n\r\n", {}},
        {"POST /api/wificonnect HTTP/1.1\r\n\r\n", {}},
        {"POST /api/accountlink HTTP/1.1\r\n\r\n", {}},
        {"GET /api/wifi/networks/?x=1 HTTP/1.1\r\n\r\n", {}},
        {"POST /api/wifi/connected HTTP/1.1\r\n\r\n", ""},
        // Only the first request goes, with the body that it declares.
        {kVersion + post("/api/wifi/connect", "{}"), {}},
        {name + kVersion, name},
        {kVersion + std::string{"GET /api/version"}, kVersion},
        {name.substr(0, name.size() - 1), {}},
        {"POST /api/name HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", {}},
        {"GET /api/status/ws HTTP/1.1\r\nConnection: Upgrade\r\n\r\n", {}},
        {"GET /api/status/ws HTTP/1.1\r\nSec-WebSocket-Key: a2V5\r\n\r\n", {}},
        {"HTTP/1.1 200 OK\r\n\r\n", {}},
        {"GET /api/version HTTP/1.1\r\n", {}},
        {"", {}},
    };
    // Every pair that the cloud may not use.
    for (const char* blocked : {
             "POST /api/update",
             "DELETE /api/account",
             "POST /api/account/link",
             "PUT /api/account/backend",
             "POST /api/wifi/connect",
             "POST /api/wifi/disconnect",
             "GET /api/wifi/networks",
             "GET /api/apps/list",
             "DELETE /api/apps",
             "POST /api/apps/stage",
             "POST /api/apps/install",
             "POST /api/apps/launch",
             "POST /api/apps/quit",
             "GET /api/apps/settings",
             "PUT /api/apps/settings",
             "DELETE /api/apps/settings",
         }) {
        std::string_view forwarded;
        EXPECT_FALSE(mqtt_http_proxy_request_is_valid(std::string(blocked) + " HTTP/1.1\r\n\r\n",
                                                      &forwarded))
            << blocked;
    }
    for (const auto& [payload, expected] : cases) {
        std::string_view forwarded;
        const bool is_valid = mqtt_http_proxy_request_is_valid(payload, &forwarded);
        EXPECT_EQ(is_valid, expected.has_value()) << payload;
        if (is_valid && expected) {
            EXPECT_EQ(forwarded, expected->empty() ? payload : *expected) << payload;
        }
    }
}

/// Options of mosquitto_pub for a request that wants its answer on "reply".
std::string wants_reply(const std::string& correlation) {
    return "-D publish response-topic sessions/session-1/up/v1/reply -D publish correlation-data " +
           correlation;
}

TEST(MqttHttpProxy, ReplaysRequestsForTheCloudAndRefusesWhatItMayNotDo) {
    Cloud cloud;
    cloud.send("http-request", kVersion, wants_reply("c-1"));
    const Json::Value answer = cloud.expect("reply");
    EXPECT_THAT(answer["payload"].asString(), StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_THAT(answer["payload"].asString(), HasSubstr(R"({"api_semver":")"));
    EXPECT_EQ(answer["properties"]["correlation-data"], "c-1");
    EXPECT_EQ(answer["qos"], 1);

    const daxo::Record<DeviceName> device_name{RECORD_DEVICE_NAME};
    const auto name = [&] {
        const daxo::String text;
        device_name_get(device_name, text);
        return std::string{text.view()};
    };
    for (const std::string& blocked : {
             post("/api/wifi/disconnect", ""),
             post("/api/wifidisconnect", ""),
             std::string{"delete /api/account HTTP/1.1\r\n\r\n"},
             kVersion + post("/api/wifi/disconnect", ""),
         }) {
        cloud.send("http-request", blocked, wants_reply("c-2"));
        const Json::Value refusal = cloud.expect("reply");
        EXPECT_EQ(refusal["payload"].asString(), kRefusal);
        EXPECT_EQ(refusal["properties"]["correlation-data"], "c-2");
    }
    EXPECT_EQ(mqtt_get_status(cloud.mqtt()), MqttStatusConnectedLinked);

    // Without correlation data the request is served, and nobody hears of it.
    cloud.send("http-request", post("/api/name", R"({"name":"Quiet"})"),
               "-D publish response-topic sessions/session-1/up/v1/reply");
    EXPECT_TRUE(test::wait_until([&] { return name() == "Quiet"; }));

    // An answer later than 5 s is not published.
    {
        const daxo::Record<Gui> gui{RECORD_GUI};
        const GuiLock held{gui};
        cloud.send("http-request", "GET /api/screen?display=0 HTTP/1.1\r\n\r\n",
                   wants_reply("c-3"));
        EXPECT_TRUE(test::wait_for_console("HTTP timeout", 20s));
    }
    cloud.send("http-request", kVersion, wants_reply("c-4"));
    EXPECT_EQ(cloud.expect("reply")["properties"]["correlation-data"], "c-4");
    EXPECT_EQ(cloud.messages("reply").size(), 6u);
}

}  // namespace
