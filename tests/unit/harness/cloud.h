/// A real broker (tests/broker.sh), and the running system connected to it over Wi-Fi and TLS.
///
///     test::Cloud cloud;  // Instead of `start_system`.
///     cloud.send("vesk/snapshot", "{}");
///     EXPECT_EQ(cloud.expect("state")["payload"], R"({"name":"Zelpora"})");
#pragma once

#include <json/value.h>

#include <map>

#include "applications/services/mqtt/mqtt.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/kernel.h"

namespace test {

/// Makes the clock follow real time.
class Cloud {
public:
    enum class Account { Linked, NotLinked };

    static constexpr char kSessionId[] = "session-1";
    static constexpr char kToken[] = "the-secret-token";

    /// Returns once the device has connected and subscribed.
    explicit Cloud(Account account = Account::Linked);
    ~Cloud();

    Mqtt* mqtt() const { return mqtt_; }

    /// Publishes to the device: on its own topics for "link/...", else on the session's. `options`
    /// are for mosquitto_pub.
    void send(const std::string& name, std::string_view payload, const std::string& options = "");

    /// Waits for the next message of that name from the device: "topic", "qos", "payload" and
    /// "properties". The case fails if none comes.
    Json::Value expect(const std::string& name);

    /// Waits for the device's next connection, by which time it has subscribed.
    void expect_online();

    /// The messages of that name so far.
    std::vector<Json::Value> messages(const std::string& name) const;

    /// Their payloads, byte for byte, for those that are not text.
    std::vector<std::string> payloads(const std::string& name) const;

private:
    HostFolder folder_;
    FILE* broker_;
    Mqtt* mqtt_;
    std::map<std::string, size_t> taken_;
};

}  // namespace test
