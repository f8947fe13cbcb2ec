#include <gmock/gmock.h>

#include "applications/services/mqtt/mqtt.h"
#include "lib/toolbox/json.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

namespace {

std::string json_of(const std::string& url, const char* type = R"("none")",
                    const char* ignore = "true") {
    return R"({"server_url":")" + url + R"(","client_cert_type":)" + type +
           R"(,"ignore_server_cert":)" + ignore + "}";
}

std::string running_config() {
    MqttConfig config;
    mqtt_get_config(daxo::Record<Mqtt>{RECORD_MQTT}, &config);
    return JsonText{mqtt_config_serialize(&config)}.get();
}

const std::string kDefault = json_of("default", R"("default")", "false");

TEST(MqttConfig, ReadsOnlyCompleteObjectsAndJudgesTheUrl) {
    enum Verdict { kUnreadable, kInvalid, kValid };
    const std::pair<std::string, Verdict> cases[] = {
        {kDefault, kValid},
        {json_of("mqtt://a", R"("custom")"), kValid},
        {json_of("mqtts://" + std::string(56, 'a')), kValid},
        {json_of("mqtts://" + std::string(57, 'a')), kUnreadable},
        {json_of("mqtt://a", R"("None")"), kUnreadable},
        {json_of("mqtt://a", R"("none")", "1"), kUnreadable},
        {R"({"server_url":"default"})", kUnreadable},
        {R"(["server_url"])", kUnreadable},
        {"", kUnreadable},
        {json_of(""), kInvalid},
        {json_of("MQTT://a"), kInvalid},
        {json_of("https://a"), kInvalid},
    };
    for (const auto& [text, verdict] : cases) {
        MqttConfig config;
        ASSERT_EQ(mqtt_config_deserialize(&config, text.data(), text.size()),
                  verdict != kUnreadable)
            << text;
        if (verdict == kUnreadable) continue;
        EXPECT_EQ(mqtt_config_is_valid(&config), verdict == kValid) << text;
        EXPECT_EQ(JsonText{mqtt_config_serialize(&config)}.get(), text);
    }
}

TEST(MqttConfig, InvalidFileGivesTheDefaultAndOnlyValidChangesAreSaved) {
    constexpr char kFile[] = "/ext/apps_data/mqtt/settings.json";
    test::put_on_image(kFile, R"({"version":1,"values":{"config":)" + json_of("ftp://a") + "}}");
    test::start_system();
    const daxo::Record<Mqtt> mqtt{RECORD_MQTT};
    const MqttConfig bad = {"ftp://b"};
    const MqttConfig good = {"mqtt://b", MqttClientCertTypeNone, true};

    EXPECT_FALSE(mqtt_set_config(mqtt, &bad));
    EXPECT_EQ(running_config(), kDefault);
    EXPECT_TRUE(mqtt_set_config(mqtt, &good));
    EXPECT_EQ(running_config(), json_of("mqtt://b"));
    EXPECT_THAT(*test::read_file(kFile), testing::HasSubstr("mqtt://b"));
}

TEST(MqttConfig, StaysWhenItCannotBeSaved) {
    test::wreck_volume("/ext");
    test::start_system();
    const MqttConfig config = {"mqtt://b"};
    EXPECT_FALSE(mqtt_set_config(daxo::Record<Mqtt>{RECORD_MQTT}, &config));
    EXPECT_EQ(running_config(), kDefault);
}

}  // namespace
