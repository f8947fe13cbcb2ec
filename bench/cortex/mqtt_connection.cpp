// The cloud link's connection as the MQTT service makes it, on a thread of its stack: the service's
// connection and account code, Mongoose's MQTT client and the firmware's TLS set-up, against a
// broker in the image that speaks TLS 1.3, asks for the device's certificate and answers the
// packets that the connection sends. The broker's side, and the co-processor's, run on a thread
// of their own and are not metered, so that the bench's thread holds the client's frames only.
//
// Stand-ins for what the image lacks: lwIP's sockets are pipes (pipe_sockets.h); the key store in
// the co-processor gives the test chain's certificates and signs with the meter stopped; the CA
// bundle holds the broker's test root; the broker is named by its address, so no resolver is
// asked; the chip's unique id is a fixed one. The service's settings files are not read: the
// bench gives the connection a device that is not yet linked to an account.
#include <mbedtls/pk.h>
#include <mbedtls/sha256.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include <psa/crypto.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "applications/services/ca_storage/ca_storage.h"
#include "applications/services/mqtt/account.h"
#include "applications/services/mqtt/connection.h"
#include "applications/services/storage/storage.h"
#include "applications/services/tls_crypto/tls_crypto.h"
#include "bench/cortex/count.h"
#include "bench/cortex/pipe_sockets.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_version.h"
#include "targets/k21/mbedtls/mbedtls_glue.h"
#include "targets/k21/mongoose/mongoose_dns.h"

extern "C" const uint8_t broker_root[], broker_root_end[], broker_certificate[],
    broker_certificate_end[], broker_key[], broker_key_end[], device_root[], device_root_end[],
    device_certificate[], device_certificate_end[], device_key[], device_key_end[];

namespace {

/// The meter that runs while the client works, which the co-processor's signature stops.
bench::Meter* meter;
mbedtls_pk_context device_signer;

constexpr std::array<uint8_t, 12> kChipId = {0x00, 0x2A, 0x00, 0x1C, 0x33, 0x32,
                                             0x51, 0x17, 0x38, 0x36, 0x38, 0x34};

constexpr char kPin[] = "493817";
constexpr char kPinMessage[] = R"({"code":"493817","expires_at":1798571340})";

/// A state update of the size that the device publishes while linked.
constexpr size_t kStateSize = 480;

std::span<const uint8_t> bytes(const uint8_t* start, const uint8_t* end) {
    return {start, end};
}

/// MQTT's variable byte integer.
void put_length(std::string& packet, size_t length) {
    do {
        const uint8_t digit = length & 0x7F;
        length >>= 7;
        packet += char(length ? digit | 0x80 : digit);
    } while (length);
}

std::string packet_of(uint8_t head, std::string_view body) {
    std::string packet(1, char(head));
    put_length(packet, body.size());
    return packet.append(body);
}

std::string two_bytes(size_t value) {
    return {char(value >> 8), char(value & 0xFF)};
}

/// The broker's end of the connection: TLS 1.3 with the device's certificate required, and as
/// much of MQTT 5 as the connection's path needs.
class Broker {
public:
    Broker() {
        mbedtls_ssl_init(&ssl_);
        mbedtls_ssl_config_init(&config_);
        mbedtls_x509_crt_init(&trusted_);
        mbedtls_x509_crt_init(&own_);
        mbedtls_pk_init(&key_);
    }
    ~Broker() {
        mbedtls_ssl_free(&ssl_);
        mbedtls_ssl_config_free(&config_);
        mbedtls_x509_crt_free(&trusted_);
        mbedtls_x509_crt_free(&own_);
        mbedtls_pk_free(&key_);
    }

    /// Zero when all is set.
    int set_up() {
        int result =
            mbedtls_ssl_config_defaults(&config_, MBEDTLS_SSL_IS_SERVER,
                                        MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
        mbedtls_ssl_conf_min_tls_version(&config_, MBEDTLS_SSL_VERSION_TLS1_3);
        mbedtls_ssl_conf_max_tls_version(&config_, MBEDTLS_SSL_VERSION_TLS1_3);
        mbedtls_ssl_conf_rng(&config_, mbedtls_glue_random, nullptr);
        mbedtls_ssl_conf_authmode(&config_, MBEDTLS_SSL_VERIFY_REQUIRED);
        result |= mbedtls_pk_parse_key(&key_, broker_key, broker_key_end - broker_key, nullptr, 0,
                                       mbedtls_glue_random, nullptr);
        result |= mbedtls_x509_crt_parse_der(&trusted_, device_root, device_root_end - device_root);
        result |= mbedtls_x509_crt_parse_der(&own_, broker_certificate,
                                             broker_certificate_end - broker_certificate);
        mbedtls_ssl_conf_ca_chain(&config_, &trusted_, nullptr);
        result |= mbedtls_ssl_conf_own_cert(&config_, &own_, &key_);
        result |= mbedtls_ssl_setup(&ssl_, &config_);
        mbedtls_ssl_set_bio(&ssl_, &bench::pipe_peer(), send, receive, nullptr);
        return result;
    }

    /// Answers what the client has sent; false once the connection has failed.
    bool turn() {
        if (!mbedtls_ssl_is_handshake_over(&ssl_)) {
            const int result = mbedtls_ssl_handshake(&ssl_);
            return result == 0 || result == MBEDTLS_ERR_SSL_WANT_READ ||
                   result == MBEDTLS_ERR_SSL_WANT_WRITE;
        }
        for (;;) {
            std::array<uint8_t, 1024> piece;
            const int got = mbedtls_ssl_read(&ssl_, piece.data(), piece.size());
            if (got == MBEDTLS_ERR_SSL_WANT_READ) break;
            if (got <= 0) return false;
            input_.append(reinterpret_cast<const char*>(piece.data()), size_t(got));
        }
        while (take_packet()) {
        }
        return true;
    }

    /// Sends a message on a topic that the client subscribed to, at least once.
    bool publish(std::string_view topic, std::string_view payload) {
        ++packet_id_;
        std::string body = two_bytes(topic.size());
        body.append(topic).append(two_bytes(packet_id_)).append(1, '\0').append(payload);
        return send_packet(packet_of(0x32, body));
    }

    /// The topic of the client's subscription that ends with `name`; empty if none.
    std::string_view subscribed(std::string_view name) const {
        for (const std::string& topic : subscriptions_) {
            if (topic.ends_with(name)) return topic;
        }
        return {};
    }

    int subscriptions() const { return int(subscriptions_.size()); }
    /// The client's messages: how many, and the topic and payload size of the last.
    int published() const { return published_; }
    const std::string& last_topic() const { return last_topic_; }
    size_t last_payload_size() const { return last_payload_size_; }
    /// The client's acknowledgements of the broker's messages.
    int acknowledged() const { return acknowledged_; }

private:
    static int send(void* peer, const unsigned char* data, size_t size) {
        const size_t sent = static_cast<bench::PipePeer*>(peer)->to_client.write({data, size});
        return sent ? int(sent) : MBEDTLS_ERR_SSL_WANT_WRITE;
    }

    static int receive(void* peer, unsigned char* data, size_t size) {
        const size_t got = static_cast<bench::PipePeer*>(peer)->to_peer.read({data, size});
        return got ? int(got) : MBEDTLS_ERR_SSL_WANT_READ;
    }

    bool send_packet(std::string_view packet) {
        const auto* data = reinterpret_cast<const unsigned char*>(packet.data());
        return mbedtls_ssl_write(&ssl_, data, packet.size()) == int(packet.size());
    }

    /// Handles the first whole packet of the input; false if none is whole yet.
    bool take_packet() {
        size_t length = 0, at = 1;
        for (int shift = 0;; shift += 7) {
            if (at >= input_.size() || shift > 21) return false;
            const auto digit = uint8_t(input_[at++]);
            length |= size_t(digit & 0x7F) << shift;
            if (!(digit & 0x80)) break;
        }
        if (input_.size() < at + length) return false;
        const auto head = uint8_t(input_[0]);
        const std::string body = input_.substr(at, length);
        input_.erase(0, at + length);
        answer(head, body);
        return true;
    }

    static size_t two_at(std::string_view body, size_t at) {
        return at + 2 <= body.size() ? size_t(uint8_t(body[at])) << 8 | uint8_t(body[at + 1]) : 0;
    }

    /// A property length of one byte, as the client's packets here have.
    static size_t after_properties(std::string_view body, size_t at) {
        return at < body.size() ? at + 1 + uint8_t(body[at]) : body.size();
    }

    void answer(uint8_t head, std::string_view body) {
        switch (head >> 4) {
        case 1:  // CONNECT: accepted, with the largest packet that the broker takes
            send_packet(packet_of(0x20, std::string("\0\0\x05\x27\x00\x01\x00\x00", 8)));
            return;
        case 8: {  // SUBSCRIBE: each topic at the quality that it asked for
            const size_t id = two_at(body, 0);
            const size_t at = after_properties(body, 2);
            const size_t topic = two_at(body, at);
            if (at + 2 + topic < body.size()) {
                subscriptions_.emplace_back(body.substr(at + 2, topic));
                const char qos = char(body[at + 2 + topic] & 3);
                send_packet(packet_of(0x90, two_bytes(id) + '\0' + qos));
            }
            return;
        }
        case 3: {  // PUBLISH from the client
            const unsigned qos = (head >> 1) & 3;
            const size_t topic = two_at(body, 0);
            last_topic_ = body.substr(2, topic);
            const size_t id = two_at(body, 2 + topic);
            const size_t payload = after_properties(body, 2 + topic + (qos ? 2 : 0));
            last_payload_size_ = body.size() - std::min(payload, body.size());
            ++published_;
            if (qos == 1) send_packet(packet_of(0x40, two_bytes(id)));
            if (qos == 2) send_packet(packet_of(0x50, two_bytes(id)));
            return;
        }
        case 4: ++acknowledged_; return;                                           // PUBACK
        case 6: send_packet(packet_of(0x70, two_bytes(two_at(body, 0)))); return;  // PUBREL
        case 12: send_packet(packet_of(0xD0, {})); return;                         // PINGREQ
        }
    }

    mbedtls_ssl_context ssl_;
    mbedtls_ssl_config config_;
    mbedtls_x509_crt trusted_, own_;
    mbedtls_pk_context key_;
    std::string input_;
    std::vector<std::string> subscriptions_;
    std::string last_topic_;
    size_t last_payload_size_ = 0;
    int published_ = 0;
    int acknowledged_ = 0;
    size_t packet_id_ = 0;
};

/// The connection's far side: the broker, the co-processor and the parsing of the roots at start,
/// which on the board run elsewhere. Each call waits for its work.
class FarSide : daxo::Pinned {
public:
    FarSide() { daxo_thread_start(thread_); }
    ~FarSide() {
        is_over_ = true;
        go_.release();
        daxo_thread_join(thread_);
        daxo_thread_free(thread_);
    }

    template <typename Work>
    void call(Work&& work) {
        using Type = std::remove_reference_t<Work>;
        work_ = {[](void* context) { (*static_cast<Type*>(context))(); }, &work};
        go_.release();
        done_.acquire();
    }

private:
    static int32_t run(void* context) {
        auto& self = *static_cast<FarSide*>(context);
        for (;;) {
            self.go_.acquire();
            if (self.is_over_) return 0;
            self.work_();
            self.done_.release();
        }
    }

    daxo::Semaphore go_, done_;
    daxo::Callback<void()> work_;
    bool is_over_ = false;
    DaxoThread* thread_ = daxo_thread_alloc_ex("FarSide", 8192, run, this);
};

FarSide* far_side;

/// What the service's subscribers would hear.
struct Listener {
    void on_event(const MqttEvent& event) {
        if (event.type == MqttEventTypeStatusChanged) status = event.status_changed.status;
        if (event.type == MqttEventTypeLinkPinReceived) pin = event.link_pin_received.pin;
    }

    MqttStatus status = MqttStatusNotConnected;
    std::string pin;
};

/// Turns both sides until `done` holds, the client's turns metered; false if the broker failed
/// or it took too long.
template <typename Done>
bool turn_until(MqttConnection& connection, Broker& broker, bench::Meter& client, Done done) {
    for (int turns = 0; turns < 200; ++turns) {
        if (done()) return true;
        client.start();
        connection.poll();
        client.stop();
        bool is_alive = false;
        far_side->call([&] { is_alive = broker.turn(); });
        if (!is_alive) return false;
    }
    return done();
}

}  // namespace

/// The co-processor's key store: the test chain's device certificate, its root in place of the
/// intermediate, and signatures of the device's test key, made with the meter stopped.
struct TlsCrypto {};

TlsCryptoStatus tls_crypto_get_certificate(TlsCrypto*, TlsCryptoKeyId key_id,
                                           TlsCryptoCertificate* out) {
    const auto certificate = key_id == TlsCryptoKeyIdDevice
                                 ? bytes(device_certificate, device_certificate_end)
                                 : bytes(device_root, device_root_end);
    if (certificate.size() > sizeof out->bytes) return TlsCryptoStatusErrorInternal;
    std::ranges::copy(certificate, out->bytes);
    out->length = certificate.size();
    return TlsCryptoStatusOk;
}

TlsCryptoStatus tls_crypto_sign(TlsCrypto*, TlsCryptoKeyId, const void* message, size_t size,
                                TlsCryptoSignature* out) {
    meter->stop();
    int result = 0;
    far_side->call([&] {
        uint8_t hash[32];
        size_t signature_size = 0;
        result = mbedtls_sha256(static_cast<const uint8_t*>(message), size, hash, 0);
        if (result == 0) {
            result =
                mbedtls_pk_sign(&device_signer, MBEDTLS_MD_SHA256, hash, sizeof hash, out->bytes,
                                sizeof out->bytes, &signature_size, mbedtls_glue_random, nullptr);
        }
        out->length = signature_size;
    });
    meter->start();
    return result == 0 ? TlsCryptoStatusOk : TlsCryptoStatusErrorInternal;
}

/// The CA bundle: the broker's test root.
struct CaStorage {
    mbedtls_x509_crt roots;
};

mbedtls_x509_crt* ca_storage_get_cert_chain(const CaStorage* instance) {
    return const_cast<mbedtls_x509_crt*>(&instance->roots);
}

/// The storage calls that the drive of the bench lacks, which the service's settings files and a
/// client certificate from files would make: the bench's device never saves nor reads them.
const char* storage_file_get_error_desc(File*) {
    return "none";
}

void storage_common_resolve_path_and_ensure_app_directory(Storage*, DaxoString*) {}

bool storage_file_exists(Storage*, const char*) {
    return false;
}

bool storage_file_truncate(File*) {
    return false;
}

/// The broker is named by its address, which Mongoose resolves without asking a server.
void mongoose_dns_init(mg_mgr*) {}

const uint8_t* daxo_hal_version_uid() {
    return kChipId.data();
}

size_t daxo_hal_version_uid_size() {
    return kChipId.size();
}

BENCH_CASE_ON(MqttConnection, 8192, "MqttSrv") {
    if (psa_crypto_init() != PSA_SUCCESS) return bench::fail("PSA did not start");
    TlsCrypto key_store;
    CaStorage roots;
    mbedtls_x509_crt_init(&roots.roots);
    mbedtls_pk_init(&device_signer);
    static Broker broker;
    FarSide far;
    far_side = &far;
    int result = 0;
    far.call([&] {
        result = mbedtls_pk_parse_key(&device_signer, device_key, device_key_end - device_key,
                                      nullptr, 0, mbedtls_glue_random, nullptr);
        result |=
            mbedtls_x509_crt_parse_der(&roots.roots, broker_root, broker_root_end - broker_root);
        result |= broker.set_up();
    });
    if (result != 0) return bench::fail("the broker did not set up");
    daxo_record_create(RECORD_TLS_CRYPTO, &key_store);
    daxo_record_create(RECORD_CA_STORAGE, &roots);

    // A device that is not linked to an account, with the broker of the tests' kind.
    const MqttConfig config = {"mqtts://127.0.0.1:8883", MqttClientCertTypeDefault, false};
    static MqttSavedState state{};
    strcpy(state.client_id, "zelpora-2a1c3332");
    daxo::Channel<MqttEvent> events;
    Listener listener;
    const daxo::Subscription<MqttEvent> hearing{events.handle(),
                                                daxo::bind<&Listener::on_event>(&listener)};

    bench::Meter opening;
    meter = &opening;
    opening.start();
    auto* connection = new MqttConnection{config, state, events};
    auto* account = new MqttAccount{*connection, state, events};
    connection->set_wifi_up(true);
    opening.stop();

    // The login, both of the account's subscriptions and the online message, then the cloud's PIN.
    const bool is_open = turn_until(*connection, broker, opening, [&] {
        return broker.subscriptions() == 2 && broker.published() == 1;
    });
    const std::string topic{broker.subscribed("/link/otp")};
    const auto send_pin = [&] {
        bool is_sent = false;
        far.call([&] { is_sent = broker.publish(topic, kPinMessage); });
        return is_sent;
    };
    const bool has_pin =
        is_open && !topic.empty() && send_pin() && turn_until(*connection, broker, opening, [&] {
            return !listener.pin.empty() && broker.acknowledged() == 1;
        });
    if (!has_pin || listener.pin != kPin || listener.status != MqttStatusConnectedNotLinked ||
        !broker.last_topic().ends_with("/up/v1/presence")) {
        char text[96];
        snprintf(text, sizeof text, "the MQTT connection stopped: status %d, %d subscriptions",
                 listener.status, broker.subscriptions());
        bench::fail(text);
    } else {
        bench::report("MQTT over TLS 1.3: connected, subscribed, online and a message in, the "
                      "client's side",
                      opening.instructions());
    }

    // On the open connection: the cloud's message in, handled, and a state update out.
    bench::Meter steady;
    meter = &steady;
    listener.pin.clear();
    const std::string state_update(kStateSize, 's');
    bool is_steady = has_pin && send_pin() &&
                     turn_until(*connection, broker, steady, [&] { return !listener.pin.empty(); });
    if (is_steady) {
        steady.start();
        is_steady = connection->publish(MqttScopeDevice, MqttQosAtLeastOnce, "state", state_update);
        steady.stop();
    }
    is_steady = is_steady && turn_until(*connection, broker, steady, [&] {
                    return broker.published() == 2 && broker.acknowledged() == 2;
                });
    if (!is_steady || broker.last_payload_size() != kStateSize) {
        bench::fail("the MQTT messages did not cross");
    } else {
        bench::report("MQTT over TLS 1.3: a message in handled and 480 bytes published, the "
                      "client's side",
                      steady.instructions());
    }
    delete account;
    delete connection;
    daxo_record_destroy(RECORD_CA_STORAGE);
    daxo_record_destroy(RECORD_TLS_CRYPTO);
    mbedtls_x509_crt_free(&roots.roots);
    mbedtls_pk_free(&device_signer);
}
