#include <gmock/gmock.h>

#include "applications/services/brightness_control/brightness_control.h"
#include "applications/services/mqtt/streaming/stream_request.h"
#include "tests/unit/harness/cloud.h"

namespace {

using test::Cloud;
using testing::HasSubstr;

TEST(MqttStreaming, ReadsLimitsAndExpiryWithinTheirFields) {
    const struct {
        const char* payload;
        RateLimiterLimit limit;
    } cases[] = {
        {R"({"message_limits":{"max_count":2,"interval_s":1.5}})", {1500, 2}},
        {R"({"message_limits":{"max_count":2.5,"interval_s":0.0004}})", {0, 3}},
        {R"({"message_limits":{"max_count":0,"interval_s":1}})", {0, 0}},
        {R"({"message_limits":{"max_count":-1,"interval_s":1}})", {0, 0}},
        {R"({"message_limits":{"max_count":"2","interval_s":1}})", {0, 0}},
        {R"({"message_limits":{"max_count":1e300,"interval_s":1e300}})", {UINT32_MAX, UINT32_MAX}},
        {R"({"message_limits":{"max_count":3}})", {0, 0}},
        {"not json", {0, 0}},
    };
    for (const auto& [payload, limit] : cases) {
        const RateLimiterLimit parsed = parse_rate_limit(payload);
        EXPECT_EQ(parsed.period_ms, limit.period_ms) << payload;
        EXPECT_EQ(parsed.max_packet_count, limit.max_packet_count) << payload;
    }
    EXPECT_EQ(mqtt_streaming_expiry(10), 10'000ms);
    EXPECT_EQ(mqtt_streaming_expiry(UINT32_MAX), daxo::Milliseconds{UINT32_MAX});
}

/// The cloud's side of a stream, on the topic "stream".
class Subscriber {
public:
    explicit Subscriber(Cloud& cloud) : cloud_(cloud) {}

    void request(const std::string& payload, const std::string& options = "") {
        cloud_.send("stream-request", payload,
                    "-D publish response-topic sessions/session-1/up/v1/stream " + options);
    }

    /// Waits for a message after those seen, and decodes it with protoc's schema-less decoder.
    std::string next_decoded() {
        EXPECT_TRUE(test::wait_until([&] { return count() > seen_; }, 30s));
        const std::vector<std::string> payloads = cloud_.payloads("stream");
        if (payloads.size() <= seen_) return {};
        folder_.write("message", payloads[seen_]);
        seen_ = payloads.size();
        return folder_.run("protoc --decode_raw < message");
    }

    /// Fails the case if a message comes after what the device had queued by now, though the
    /// screen changes meanwhile.
    void expect_silence() {
        // The device's messages reach the broker in the order they were queued, so those of the
        // stream that were on their way arrive before this mark.
        const size_t marks = cloud_.payloads("mark").size();
        ASSERT_TRUE(mqtt_publish(cloud_.mqtt(), MqttQosAtMostOnce, "mark", "m", 1));
        ASSERT_TRUE(test::wait_until([&] { return cloud_.payloads("mark").size() > marks; }, 30s));
        seen_ = count();
        change_brightness(1s);
        EXPECT_FALSE(test::wait_until([&] { return count() > seen_; }, 3s));
    }

    /// Sets the brightness every 50 ms for `duration`; returns how many messages came meanwhile.
    size_t count_while_brightness_changes(daxo::Milliseconds duration) {
        const size_t before = count();
        change_brightness(duration);
        seen_ = count();
        return seen_ - before;
    }

    /// Whether at least `least` messages come for the brightness set every 50 ms for `duration`.
    /// The broker may pass them on after the last change, so they are waited for.
    bool streams_while_brightness_changes(daxo::Milliseconds duration, size_t least) {
        const size_t before = count();
        change_brightness(duration);
        const bool came = test::wait_until([&] { return count() >= before + least; }, 30s);
        seen_ = count();
        return came;
    }

private:
    size_t count() const { return cloud_.payloads("stream").size(); }

    void change_brightness(daxo::Milliseconds duration) {
        const daxo::Record<BrightnessControl> brightness{RECORD_BRIGHTNESS_CONTROL};
        for (uint32_t step = 0; step < duration / 50ms; ++step) {
            brightness_control_set_manual_brightness(brightness, 10 + step % 80);
            daxo_delay_ms(50);
        }
    }

    Cloud& cloud_;
    test::HostFolder folder_;
    size_t seen_ = 0;
};

TEST(MqttStreaming, StreamsWithinTheRequestedLimitsUntilStopped) {
    Cloud cloud;
    Subscriber stream{cloud};
    stream.request(R"({"message_limits":{"max_count":0,"interval_s":1}})");
    EXPECT_THAT(test::console(), Not(HasSubstr("Empty response topic")));
    EXPECT_THAT(stream.next_decoded(), HasSubstr("10 {"));  // The screen at once.
    EXPECT_TRUE(stream.streams_while_brightness_changes(1s, 12));

    stream.request(R"({"message_limits":{"max_count":2,"interval_s":1.5}})");
    EXPECT_LE(stream.count_while_brightness_changes(3s), 6u);
    EXPECT_THAT(stream.next_decoded(), HasSubstr("1: "));

    stream.request("");
    EXPECT_TRUE(test::wait_for_console("[MqttStreaming] \e[0mStop"));
    stream.expect_silence();

    // A lost connection ends the stream too; a new one does not bring it back.
    stream.request("{}");
    stream.next_decoded();
    MqttConfig config;
    mqtt_get_config(cloud.mqtt(), &config);
    mqtt_set_config(cloud.mqtt(), &config);
    EXPECT_TRUE(test::wait_for_console("Connection lost"));
    cloud.expect_online();
    stream.expect_silence();

    // Without a topic to answer on, nothing starts.
    cloud.send("stream-request", "{}");
    EXPECT_TRUE(test::wait_for_console("Empty response topic for a Start message"));
    stream.expect_silence();
}

TEST(MqttStreaming, EndsAStreamThatIsNotAskedForAgain) {
    Cloud cloud;
    Subscriber stream{cloud};
    stream.request("{}", "-D publish message-expiry-interval 10");
    stream.next_decoded();
    daxo_delay_ms(6000);
    stream.request("{}", "-D publish message-expiry-interval 10");
    daxo_delay_ms(6000);
    EXPECT_THAT(test::console(), Not(HasSubstr("Stop (timeout)")));
    stream.next_decoded();
    EXPECT_TRUE(test::wait_for_console("Stop (timeout)", 8s));
    stream.expect_silence();
}

TEST(MqttStreaming, ABurstOfRequestsHangsNothing) {
    Cloud cloud;
    Subscriber stream{cloud};
    stream.request(R"({"message_limits":{"max_count":0,"interval_s":1}})", "--repeat 100");
    cloud.send("http-request", "GET /api/version HTTP/1.1\r\n\r\n",
               "--repeat 100 -D publish response-topic sessions/session-1/up/v1/reply "
               "-D publish correlation-data c");
    stream.next_decoded();
    cloud.expect("reply");
    stream.request("");
    EXPECT_TRUE(test::wait_for_console("[MqttStreaming] \e[0mStop"));
    EXPECT_EQ(mqtt_get_status(cloud.mqtt()), MqttStatusConnectedLinked);
    cloud.send("http-request", "GET /api/version HTTP/1.1\r\n\r\n",
               "-D publish response-topic sessions/session-1/up/v1/last "
               "-D publish correlation-data c");
    EXPECT_THAT(cloud.expect("last")["payload"].asString(), HasSubstr("200 OK"));
}

}  // namespace
