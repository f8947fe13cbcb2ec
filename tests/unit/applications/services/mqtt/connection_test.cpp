#include <gmock/gmock.h>

#include "applications/services/device_name/device_name.h"
#include "applications/services/network/network.h"
#include "applications/services/wifi/wifi.h"
#include "sim/device.h"
#include "targets/k21/mongoose/mongoose_dns.h"
#include "tests/unit/harness/cloud.h"
#include "tests/unit/harness/volumes.h"
#include "tests/unit/harness/wifi.h"

// Last: lwIP declares a `pollfd` of its own unless the simulator has brought the host's.
#include <mongoose.h>

namespace {

using test::Cloud;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

/// What the service announces, as words.
struct Events {
    explicit Events(Mqtt* mqtt)
        : subscription{mqtt_get_pubsub(mqtt), daxo::bind<&Events::note>(this)} {}

    void note(const MqttEvent& event) {
        constexpr const char* kStatuses[] = {"error", "not connected", "not linked", "linked"};
        if (event.type == MqttEventTypeStatusChanged) {
            heard.push_back(kStatuses[event.status_changed.status]);
        } else if (event.type == MqttEventTypeLinkPinReceived) {
            const auto& [pin, expires_at] = event.link_pin_received;
            heard.push_back(pin + (" until " + std::to_string(expires_at)));
        } else {
            heard.push_back(event.type == MqttEventTypeLinkDone ? "done" : "unlinked");
        }
    }

    std::vector<std::string> heard;
    daxo::Subscription<MqttEvent> subscription;
};

std::string token_message(const std::string& token, const std::string& email = "a@example.com") {
    return R"({"session_id":"session-1","user_id":"u","email":")" + email + R"(","token":")" +
           token + R"("})";
}

bool publish(const Cloud& cloud, const char* name, const std::string& payload) {
    return mqtt_publish(cloud.mqtt(), MqttQosAtLeastOnce, name, payload.data(), payload.size());
}

TEST(Mqtt, LinksByPinAndUnlinksWithoutLoggingASecret) {
    daxo_log_set_level(DaxoLogLevelTrace);
    Cloud cloud{Cloud::Account::NotLinked};
    Events events{cloud.mqtt()};
    EXPECT_FALSE(publish(cloud, "early", "x"));

    EXPECT_TRUE(mqtt_request_link_pin(cloud.mqtt()));
    const Json::Value request = cloud.expect("link/request");
    EXPECT_EQ(request["payload"], "{}");
    EXPECT_EQ(request["qos"], 2);
    cloud.send("link/otp", R"({"code":4711})");
    cloud.send("link/otp", R"({"code":"PIN-XYZ","expires_at":4102444800})");
    cloud.send("link/token", token_message("secret-a", ""));
    cloud.send("link/token", token_message(std::string(513, 't')));
    cloud.send("link/token", R"({"token":"secret-b"})");
    cloud.send("link/token", token_message("secret-c" + std::string(504, 't')));
    cloud.expect_online();

    const daxo::String email;
    MqttSessionInfo session = {.email = email};
    mqtt_get_session_info(cloud.mqtt(), &session);
    EXPECT_TRUE(session.is_valid);
    EXPECT_EQ(email.view(), "a@example.com");
    EXPECT_FALSE(mqtt_request_link_pin(cloud.mqtt()));

    mqtt_unlink(cloud.mqtt());
    EXPECT_EQ(cloud.expect("unlink")["topic"], "sessions/session-1/up/v1/unlink");
    cloud.expect_online();
    EXPECT_THAT(events.heard, ElementsAre("PIN-XYZ until 4102444800", "done", "not connected",
                                          "linked", "unlinked", "not connected", "not linked"));
    EXPECT_THAT(*test::read_file("/ext/apps_data/mqtt/state.json"), Not(HasSubstr("secret")));
    EXPECT_THAT(test::console(), HasSubstr("MQTT SUBACK: 0x02"));
    for (const char* secret : {"PIN-XYZ", "secret-", "workshop-wifi"}) {
        EXPECT_THAT(test::console(), Not(HasSubstr(secret)));
    }
}

TEST(Mqtt, NameReachesTheBrokerOnEachLinkAndRename) {
    Cloud cloud;
    const daxo::Record<DeviceName> name{RECORD_DEVICE_NAME};
    EXPECT_EQ(cloud.expect("state")["payload"], R"({"name":"Zelpora"})");
    EXPECT_NE(device_name_set(name, "~"), DeviceNameErrorNone);
    EXPECT_EQ(device_name_set(name, R"(My "Desk")"), DeviceNameErrorNone);
    EXPECT_EQ(cloud.expect("state")["payload"], R"({"name":"My \"Desk\""})");

    MqttConfig config;
    mqtt_get_config(cloud.mqtt(), &config);
    mqtt_set_config(cloud.mqtt(), &config);
    cloud.expect_online();
    EXPECT_EQ(cloud.expect("state")["payload"], R"({"name":"My \"Desk\""})");
    EXPECT_EQ(cloud.messages("state").size(), 3u);
}

TEST(Mqtt, CarriesPayloadsAndPropertiesBothWays) {
    Cloud cloud;
    static std::vector<std::string> received;
    const auto note = [](const MqttMessage* message, void*) {
        size_t size;
        const auto* data = static_cast<const char*>(mqtt_message_get_data(message, &size));
        std::string line{data, size};
        const daxo::String text;
        for (auto type : {MqttPropertyTypeResponseTopic, MqttPropertyTypeCorrelationData}) {
            if (mqtt_message_get_string_property(message, type, text)) (line += '|') += text.view();
        }
        uint32_t seconds;
        if (mqtt_message_get_integer_property(message, MqttPropertyTypeExpiryInterval, &seconds)) {
            line += "|" + std::to_string(seconds / 1000);
        }
        received.push_back(line);
    };
    auto* subscription = mqtt_subscribe(cloud.mqtt(), MqttQosAtLeastOnce, "a/b", note, nullptr);
    const MqttProperty properties[] = {
        {MqttPropertyTypeExpiryInterval, {.integer = 5500}},
        {MqttPropertyTypeCorrelationData, {.string = "id-1"}},
    };
    ASSERT_TRUE(mqtt_publish_ex(cloud.mqtt(), MqttQosExactlyOnce, "c/d", "hi", 2, properties, 2));
    const Json::Value sent = cloud.expect("c/d");
    EXPECT_EQ(sent["payload"], "hi");
    EXPECT_EQ(sent["properties"]["correlation-data"], "id-1");
    EXPECT_EQ(sent["properties"]["message-expiry-interval"].asInt() / 1000, 5);

    const std::string large(40000, 'L');
    cloud.send("a/b", "");
    cloud.send("a/b", "1");
    cloud.send("a/b", large);
    cloud.send("a/b", "x", "-D publish response-topic elsewhere");
    cloud.send("a/b", "y",
               "-D publish response-topic sessions/s/up/v1/re/ply -D publish correlation-data id-2 "
               "-D publish message-expiry-interval 7500");
    ASSERT_TRUE(test::wait_until([] { return received.size() == 5; }, 120s));
    EXPECT_THAT(received, ElementsAre("", "1", large, "x|elsewhere", "y|re/ply|id-2|7"));

    mqtt_unsubscribe(cloud.mqtt(), subscription);
    cloud.expect_online();
    cloud.send("a/b", "unheard");
    cloud.send("gone", "{}");
    cloud.expect_online();
    EXPECT_EQ(received.size(), 5u);
    EXPECT_EQ(mqtt_get_status(cloud.mqtt()), MqttStatusConnectedNotLinked);
}

TEST(Mqtt, RefusesToPublishOnlyWhileTooMuchIsWaiting) {
    Cloud cloud;
    cloud.expect("state");
    EXPECT_TRUE(publish(cloud, "large", std::string(120000, 'L')));
    EXPECT_FALSE(publish(cloud, "small", "dropped"));
    EXPECT_TRUE(test::wait_for_console("Dropping 7 bytes from topic 'small'"));
    EXPECT_EQ(cloud.expect("large")["payloadlen"], 120000);
    EXPECT_TRUE(publish(cloud, "small", "sent"));
    EXPECT_EQ(cloud.expect("small")["payload"], "sent");
}

TEST(Mqtt, RecoversFromAKeyStoreThatDoesNotSign) {
    Cloud cloud;
    test::device().radio.key_store.fault = {.silent = true, .skip = 2, .count = 1};
    MqttConfig config;
    mqtt_get_config(cloud.mqtt(), &config);
    mqtt_set_config(cloud.mqtt(), &config);
    cloud.expect_online();
    EXPECT_THAT(test::console(), HasSubstr("Failed to sign with hw crypto: timeout"));
}

TEST(Mqtt, BacksOffUpToAMinuteAndOnlyWhileWifiIsUp) {
    test::start_system();
    daxo_log_set_level(DaxoLogLevelDebug);
    const daxo::Record<Mqtt> mqtt{RECORD_MQTT};
    const MqttConfig nobody_listens = {"mqtt://127.0.0.1:1"};
    ASSERT_TRUE(mqtt_set_config(mqtt, &nobody_listens));
    auto attempted = [seen = size_t{0}](daxo::Milliseconds limit) mutable {
        const auto found = [&] { return test::console().find("Connecting to mqtt", seen); };
        if (!test::wait_until([&] { return found() != std::string::npos; }, limit)) return false;
        seen = found() + 1;
        return true;
    };
    EXPECT_FALSE(attempted(3s));

    test::join_wifi();
    ASSERT_TRUE(attempted(1s));
    for (const int seconds : {2, 4, 8, 16, 32, 60, 60}) {
        const uint32_t before = daxo_get_tick();
        ASSERT_TRUE(attempted(61s));
        EXPECT_NEAR(daxo_get_tick() - before, seconds * 1000, 100);
    }
}

TEST(Mqtt, ASubscribedSessionStartsTheBackOffAnew) {
    Cloud cloud;
    daxo_log_set_level(DaxoLogLevelTrace);
    MqttConfig broker;
    mqtt_get_config(cloud.mqtt(), &broker);
    const MqttConfig nobody_listens = {"mqtt://127.0.0.1:1"};
    const auto logged_since = [](size_t from, const char* text) {
        return test::wait_until(
            [=] { return test::console().find(text, from) != std::string::npos; }, 10s);
    };
    // The ticks that begin the lines of the attempts.
    const auto attempts = [] {
        std::vector<uint32_t> ticks;
        const std::string& log = test::console();
        for (size_t at = 0; (at = log.find("Connecting to mqtt://127.0.0.1:1", at)) != log.npos;
             ++at) {
            ticks.push_back(std::stoul(log.substr(log.rfind('\n', at) + 1)));
        }
        return ticks;
    };

    // One failure makes the next wait 4 s, unless a granted subscription comes in between.
    size_t from = test::console().size();
    ASSERT_TRUE(mqtt_set_config(cloud.mqtt(), &nobody_listens));
    ASSERT_TRUE(logged_since(from, "Connecting to mqtt://127.0.0.1:1"));
    from = test::console().find("Connecting to mqtt://127.0.0.1:1", from);
    ASSERT_TRUE(logged_since(from, "MQTT Connection closed"));
    from = test::console().size();
    ASSERT_TRUE(mqtt_set_config(cloud.mqtt(), &broker));
    ASSERT_TRUE(logged_since(from, "MQTT SUBACK: 0x0"));

    ASSERT_TRUE(mqtt_set_config(cloud.mqtt(), &nobody_listens));
    ASSERT_TRUE(test::wait_until([&] { return attempts().size() == 3; }, 10s));
    const std::vector<uint32_t> ticks = attempts();
    EXPECT_NEAR(ticks[2] - ticks[1], 2000, 500);
}

TEST(Mongoose, ResolverFollowsTheWifiNetwork) {
    test::start_system();
    const NetworkThreadScope sockets;
    mg_mgr manager;
    mg_mgr_init(&manager);
    mongoose_dns_init(&manager);
    EXPECT_STREQ(manager.dns4.url, "udp://192.0.2.53:53");
    mg_connect(&manager, "tcp://first.example.com:1", nullptr, nullptr)->is_closing = true;
    mg_mgr_poll(&manager, 0);

    test::join_wifi();
    mongoose_dns_init(&manager);
    EXPECT_STREQ(manager.dns4.url, "udp://10.0.2.3:53");
    EXPECT_EQ(manager.dns4.c, nullptr);
    mongoose_dns_deinit(&manager);
    mg_mgr_free(&manager);
}

}  // namespace
