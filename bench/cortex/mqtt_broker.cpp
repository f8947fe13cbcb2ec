/*
 * Plays the server end of one TLS 1.3 connection and signs with the device's key, all on one
 * worker thread. A public call wraps its work in a lambda, hands it over through the two
 * semaphores and blocks until it is done, so the TLS state and the buffered input need no lock.
 * Set-up must come first, since it loads the keys and ties the TLS context to the pipe peer. Each
 * turn then either advances the handshake or drains the decrypted bytes, cuts whole MQTT packets
 * from them and answers each.
 */
#include "bench/cortex/mqtt_broker.h"

#include <mbedtls/sha256.h>
#include <psa/crypto.h>

#include <algorithm>
#include <array>

#include "bench/cortex/pipe_sockets.h"
#include "targets/k21/mbedtls/mbedtls_glue.h"

// Each blob runs from its start symbol to its `_end` symbol, so a length is the difference of the
// two.
extern "C" const uint8_t broker_root[], broker_root_end[], broker_certificate[],
    broker_certificate_end[], broker_key[], broker_key_end[], device_root[], device_root_end[],
    device_key[], device_key_end[];

namespace {

constexpr uint32_t kStackBytes = 8192;

/// MQTT's variable byte integer.
void put_length(std::string& packet, size_t length) {
    // Seven bits a byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
    // 0x02. The test comes last so that a length of zero still writes its one byte.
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

// Zero when the two bytes are not both there, so a cut-off body reads as an empty length and not
// past its end.
size_t two_at(std::string_view body, size_t at) {
    return at + 2 <= body.size() ? size_t(uint8_t(body[at])) << 8 | uint8_t(body[at + 1]) : 0;
}

/// A property length of one byte, as the client's packets here have.
size_t after_properties(std::string_view body, size_t at) {
    // The sum can pass the end of the body if the length byte claims too much; the callers check
    // it against the size.
    return at < body.size() ? at + 1 + uint8_t(body[at]) : body.size();
}

// Holds only the address of `work`, which must live until the callback has run. The lambdas below
// are locals, and that is enough because `call` returns only after the work is done.
template <typename Work>
daxo::Callback<void()> callback_of(Work& work) {
    return {[](void* context) { (*static_cast<Work*>(context))(); }, &work};
}

int send(void* peer, const unsigned char* data, size_t size) {
    const size_t sent = static_cast<bench::PipePeer*>(peer)->to_client.write({data, size});
    return sent ? int(sent) : MBEDTLS_ERR_SSL_WANT_WRITE;
}

// Mbed TLS takes a zero from this callback as the end of the stream, so an empty pipe has to be
// reported as "want read".
int receive(void* peer, unsigned char* data, size_t size) {
    const size_t got = static_cast<bench::PipePeer*>(peer)->to_peer.read({data, size});
    return got ? int(got) : MBEDTLS_ERR_SSL_WANT_READ;
}

}  // namespace

namespace bench {

MqttBroker::MqttBroker() : thread_(daxo_thread_alloc_ex("Broker", kStackBytes, run, this)) {
    mbedtls_ssl_init(&ssl_);
    mbedtls_ssl_config_init(&config_);
    mbedtls_x509_crt_init(&trusted_);
    mbedtls_x509_crt_init(&own_);
    mbedtls_pk_init(&key_);
    mbedtls_pk_init(&device_key_);
    // Started only once the contexts that the work uses are initialised.
    daxo_thread_start(thread_);
}

MqttBroker::~MqttBroker() {
    // Set before the release, so that the woken thread sees it and returns without running `work_`
    // again. The contexts are freed only after the join, when nothing can use them.
    is_over_ = true;
    go_.release();
    daxo_thread_join(thread_);
    daxo_thread_free(thread_);
    mbedtls_ssl_free(&ssl_);
    mbedtls_ssl_config_free(&config_);
    mbedtls_x509_crt_free(&trusted_);
    mbedtls_x509_crt_free(&own_);
    mbedtls_pk_free(&key_);
    mbedtls_pk_free(&device_key_);
}

int32_t MqttBroker::run(void* context) {
    auto& self = *static_cast<MqttBroker*>(context);
    for (;;) {
        self.go_.acquire();
        if (self.is_over_) return 0;
        self.work_();
        self.done_.release();
    }
}

// There is one slot for work, so calls must come from one thread at a time, and never from within
// the work itself: that would wait for the thread it runs on.
void MqttBroker::call(daxo::Callback<void()> work) {
    work_ = work;
    go_.release();
    done_.acquire();
}

int MqttBroker::set_up(mbedtls_x509_crt& roots) {
    int result = 0;
    auto work = [&] { result = set_up_here(roots); };
    call(callback_of(work));
    return result;
}

bool MqttBroker::turn() {
    bool is_alive = false;
    auto work = [&] { is_alive = turn_here(); };
    call(callback_of(work));
    return is_alive;
}

bool MqttBroker::publish(std::string_view topic, std::string_view payload) {
    bool is_sent = false;
    auto work = [&] {
        // Counted up first, as MQTT does not allow a packet id of 0.
        ++packet_id_;
        std::string body = two_bytes(topic.size());
        body.append(topic).append(two_bytes(packet_id_)).append(1, '\0').append(payload);
        // A PUBLISH at quality 1. Topic "a" with payload "hi" as the first message gives the body
        // 00 01 61 00 01 00 68 69: topic length, topic, id 1, no properties, payload.
        is_sent = send_packet(packet_of(0x32, body));
    };
    call(callback_of(work));
    return is_sent;
}

int MqttBroker::sign(std::span<const uint8_t> message, std::span<uint8_t> signature, size_t* size) {
    int result = 0;
    auto work = [&] {
        uint8_t hash[32];
        result = mbedtls_sha256(message.data(), message.size(), hash, 0);
        if (result == 0) {
            result = mbedtls_pk_sign(&device_key_, MBEDTLS_MD_SHA256, hash, sizeof hash,
                                     signature.data(), signature.size(), size, mbedtls_glue_random,
                                     nullptr);
        }
    };
    call(callback_of(work));
    return result;
}

// Reads on the caller's thread, which is fine while no call is running. The view points into the
// list, so copy it before a turn that may add a subscription.
std::string_view MqttBroker::subscribed(std::string_view name) const {
    for (const std::string& topic : subscriptions_) {
        if (topic.ends_with(name)) return topic;
    }
    return {};
}

int MqttBroker::set_up_here(mbedtls_x509_crt& roots) {
    if (psa_crypto_init() != PSA_SUCCESS) return -1;
    // From here the results are or-ed together: zero means that every step passed, but another
    // value need not be any one step's error code.
    int result = mbedtls_ssl_config_defaults(
        &config_, MBEDTLS_SSL_IS_SERVER, MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
    mbedtls_ssl_conf_min_tls_version(&config_, MBEDTLS_SSL_VERSION_TLS1_3);
    mbedtls_ssl_conf_max_tls_version(&config_, MBEDTLS_SSL_VERSION_TLS1_3);
    mbedtls_ssl_conf_rng(&config_, mbedtls_glue_random, nullptr);
    // A server does not ask for a client certificate by default. With this, the handshake fails
    // unless the client's chain leads to `device_root`.
    mbedtls_ssl_conf_authmode(&config_, MBEDTLS_SSL_VERIFY_REQUIRED);
    result |= mbedtls_pk_parse_key(&key_, broker_key, broker_key_end - broker_key, nullptr, 0,
                                   mbedtls_glue_random, nullptr);
    result |= mbedtls_pk_parse_key(&device_key_, device_key, device_key_end - device_key, nullptr,
                                   0, mbedtls_glue_random, nullptr);
    result |= mbedtls_x509_crt_parse_der(&trusted_, device_root, device_root_end - device_root);
    result |= mbedtls_x509_crt_parse_der(&own_, broker_certificate,
                                         broker_certificate_end - broker_certificate);
    result |= mbedtls_x509_crt_parse_der(&roots, broker_root, broker_root_end - broker_root);
    mbedtls_ssl_conf_ca_chain(&config_, &trusted_, nullptr);
    result |= mbedtls_ssl_conf_own_cert(&config_, &own_, &key_);
    result |= mbedtls_ssl_setup(&ssl_, &config_);
    mbedtls_ssl_set_bio(&ssl_, &pipe_peer(), send, receive, nullptr);
    return result;
}

bool MqttBroker::turn_here() {
    // A turn that finishes the handshake returns without reading; application data waits for the
    // next turn.
    if (!mbedtls_ssl_is_handshake_over(&ssl_)) {
        const int result = mbedtls_ssl_handshake(&ssl_);
        return result == 0 || result == MBEDTLS_ERR_SSL_WANT_READ ||
               result == MBEDTLS_ERR_SSL_WANT_WRITE;
    }
    for (;;) {
        std::array<uint8_t, 1024> piece;
        const int got = mbedtls_ssl_read(&ssl_, piece.data(), piece.size());
        // The normal way out: the pipe holds no further whole record. Zero or another error ends
        // the connection.
        if (got == MBEDTLS_ERR_SSL_WANT_READ) break;
        if (got <= 0) return false;
        input_.append(reinterpret_cast<const char*>(piece.data()), size_t(got));
    }
    while (take_packet()) {
    }
    return true;
}

bool MqttBroker::send_packet(std::string_view packet) {
    const auto* data = reinterpret_cast<const unsigned char*>(packet.data());
    return mbedtls_ssl_write(&ssl_, data, packet.size()) == int(packet.size());
}

/// Handles the first whole packet of the input; false if none is whole yet.
bool MqttBroker::take_packet() {
    size_t length = 0, at = 1;
    // Stops at four length bytes (shifts 0, 7, 14 and 21), the most that MQTT allows. Nothing is
    // removed from the input until the whole packet is there, so a partial one is parsed afresh
    // next time.
    for (int shift = 0;; shift += 7) {
        if (at >= input_.size() || shift > 21) return false;
        const auto digit = uint8_t(input_[at++]);
        length |= size_t(digit & 0x7F) << shift;
        if (!(digit & 0x80)) break;
    }
    if (input_.size() < at + length) return false;
    const auto head = uint8_t(input_[0]);
    // A copy, because the erase below would pull the bytes from under a view.
    const std::string body = input_.substr(at, length);
    input_.erase(0, at + length);
    answer(head, body);
    return true;
}

void MqttBroker::answer(uint8_t head, std::string_view body) {
    switch (head >> 4) {
    case 1:  // CONNECT: accepted, with the largest packet that the broker takes
        // The explicit 8 keeps the zero bytes, at which a plain literal would end. They are the
        // flags, the reason, 5 bytes of properties, and property 0x27 with the value 65536.
        send_packet(packet_of(0x20, std::string("\0\0\x05\x27\x00\x01\x00\x00", 8)));
        return;
    case 8: {  // SUBSCRIBE: each topic at the quality that it asked for
        const size_t id = two_at(body, 0);
        const size_t at = after_properties(body, 2);
        const size_t topic = two_at(body, at);
        // Strictly less, as the options byte after the topic must exist too. With no properties
        // and a topic of 3 bytes it is byte 8, so the body needs at least 9.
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
        // Only qualities 1 and 2 carry a packet id before the properties. At quality 0 `id` holds
        // other bytes and is not used.
        const size_t payload = after_properties(body, 2 + topic + (qos ? 2 : 0));
        // The `min` keeps the subtraction from wrapping when the properties claim to run past the
        // end.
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

}  // namespace bench
