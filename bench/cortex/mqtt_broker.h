/// The far side of the MQTT connection's bench: a broker on the pipe sockets' peer that speaks TLS
/// 1.3, asks for the device's certificate and answers as much of MQTT 5 as the connection's path
/// takes, and the co-processor that signs for the device. Both run on a thread of their own, as on
/// the board they run elsewhere, so that the client's thread holds its own frames only. Each call
/// waits for its work there.
#pragma once

#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lib/daxo/daxo.h"

namespace bench {

class MqttBroker : daxo::Pinned {
public:
    MqttBroker();
    ~MqttBroker();

    /// Zero when the broker and the device's key are set. `roots` gets the broker's root, as the
    /// device's CA bundle holds it.
    int set_up(mbedtls_x509_crt& roots);

    /// Answers what the client has sent; false once the connection has failed.
    bool turn();

    /// Sends a message on a topic that the client subscribed to, at least once.
    bool publish(std::string_view topic, std::string_view payload);

    /// The co-processor's part: the SHA-256 of `message` signed with the device's key, in DER.
    /// Zero when done.
    int sign(std::span<const uint8_t> message, std::span<uint8_t> signature, size_t* size);

    /// The topic of the client's subscription that ends with `name`; empty if none.
    std::string_view subscribed(std::string_view name) const;
    int subscriptions() const { return int(subscriptions_.size()); }
    /// The client's messages: how many, and the topic and payload size of the last.
    int published() const { return published_; }
    const std::string& last_topic() const { return last_topic_; }
    size_t last_payload_size() const { return last_payload_size_; }
    /// The client's acknowledgements of the broker's messages.
    int acknowledged() const { return acknowledged_; }

private:
    static int32_t run(void* context);
    /// Runs `work` on the broker's thread.
    void call(daxo::Callback<void()> work);

    int set_up_here(mbedtls_x509_crt& roots);
    bool turn_here();
    bool send_packet(std::string_view packet);
    bool take_packet();
    void answer(uint8_t head, std::string_view body);

    mbedtls_ssl_context ssl_;
    mbedtls_ssl_config config_;
    mbedtls_x509_crt trusted_, own_;
    mbedtls_pk_context key_, device_key_;
    std::string input_;
    std::vector<std::string> subscriptions_;
    std::string last_topic_;
    size_t last_payload_size_ = 0;
    int published_ = 0;
    int acknowledged_ = 0;
    size_t packet_id_ = 0;

    daxo::Semaphore go_, done_;
    daxo::Callback<void()> work_;
    bool is_over_ = false;
    DaxoThread* thread_;
};

}  // namespace bench
