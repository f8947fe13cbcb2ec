// The client's side of a TLS 1.3 handshake with P-256, against a server in the same image that
// asks for the device's certificate, as the broker does. The chains are the tests' kind
// (tls_chain.sh). The device's key lies in the co-processor, whose signature costs the core
// nothing: the stand-in signs with the meter stopped.
#include <mbedtls/pk.h>
#include <mbedtls/sha256.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509_crt.h>
#include <pk_wrap.h>
#include <psa/crypto.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>

#include "bench/cortex/count.h"
#include "targets/k21/mbedtls/mbedtls_glue.h"

// Runs both ends of a TLS connection on one thread, joined by two in-memory pipes, and meters only
// the client's work. Each side gets its key first, then its certificates and settings, then its
// pipe ends. The handshake goes in turns, one step of the client and one of the server, because
// neither can wait for the other. Once it is over, the same two contexts carry packets both ways.
// Each `_end` symbol marks the byte past its array, so a length is the difference of the two
// addresses.
extern "C" const uint8_t broker_root[], broker_root_end[], broker_certificate[],
    broker_certificate_end[], broker_key[], broker_key_end[], device_root[], device_root_end[],
    device_certificate[], device_certificate_end[], device_key[], device_key_end[];

namespace {

/// One direction of the connection.
struct Pipe {
    // The first `size` bytes are those sent but not yet read, oldest first.
    std::array<uint8_t, 16 * 1024> bytes;
    size_t size = 0;
};

/// A side's ends of the two pipes.
struct Ends {
    // The two sides hold the same pipes crossed over: what is `out` for one is `in` for the other.
    Pipe* out;
    Pipe* in;

    static int send(void* ends, const unsigned char* data, size_t size) {
        Pipe& pipe = *static_cast<Ends*>(ends)->out;
        // Takes what fits and returns that count; mbedTLS sends the rest later. With 16000 bytes
        // waiting, a send of 500 takes 384, and the next one gets WANT_WRITE until the peer reads.
        size = std::min(size, pipe.bytes.size() - pipe.size);
        if (size == 0) return MBEDTLS_ERR_SSL_WANT_WRITE;
        std::copy_n(data, size, pipe.bytes.begin() + pipe.size);
        pipe.size += size;
        return int(size);
    }

    static int receive(void* ends, unsigned char* data, size_t size) {
        Pipe& pipe = *static_cast<Ends*>(ends)->in;
        size = std::min(size, pipe.size);
        // An empty pipe has to say "try again", since mbedTLS takes a return of 0 for the end of
        // the connection.
        if (size == 0) return MBEDTLS_ERR_SSL_WANT_READ;
        std::copy_n(pipe.bytes.begin(), size, data);
        // Moves the unread rest to the front: after a read of 5 from 700 bytes, 695 move down. The
        // ranges may overlap, which `std::copy` allows as the target starts before the source.
        std::copy(pipe.bytes.begin() + size, pipe.bytes.begin() + pipe.size, pipe.bytes.begin());
        pipe.size -= size;
        return int(size);
    }
};

// The contexts point at each other: `ssl` at `config`, and `config` at the certificates and the
// key. A side must therefore stay where it was set up and not be copied.
struct Side {
    Side() {
        mbedtls_ssl_init(&ssl);
        mbedtls_ssl_config_init(&config);
        mbedtls_x509_crt_init(&trusted);
        mbedtls_x509_crt_init(&own);
        mbedtls_pk_init(&key);
    }
    ~Side() {
        mbedtls_ssl_free(&ssl);
        mbedtls_ssl_config_free(&config);
        mbedtls_x509_crt_free(&trusted);
        mbedtls_x509_crt_free(&own);
        mbedtls_pk_free(&key);
    }

    /// Zero when all is set.
    int set_up(int endpoint, std::span<const uint8_t> root, std::span<const uint8_t> certificate) {
        // The results are joined with OR, so zero means that every call succeeded, while a nonzero
        // value may mix several codes and names no single error.
        int result = mbedtls_ssl_config_defaults(&config, endpoint, MBEDTLS_SSL_TRANSPORT_STREAM,
                                                 MBEDTLS_SSL_PRESET_DEFAULT);
        // The same lowest and highest version leaves no way to fall back to TLS 1.2.
        mbedtls_ssl_conf_min_tls_version(&config, MBEDTLS_SSL_VERSION_TLS1_3);
        mbedtls_ssl_conf_max_tls_version(&config, MBEDTLS_SSL_VERSION_TLS1_3);
        mbedtls_ssl_conf_rng(&config, mbedtls_glue_random, nullptr);
        // A server asks for no client certificate by default; with this it does, and the handshake
        // fails without a valid one.
        mbedtls_ssl_conf_authmode(&config, MBEDTLS_SSL_VERIFY_REQUIRED);
        // The broker's key is P-256, and so is the key exchange; the library would start with
        // X25519.
        static constexpr uint16_t kGroups[] = {MBEDTLS_SSL_IANA_TLS_GROUP_SECP256R1,
                                               MBEDTLS_SSL_IANA_TLS_GROUP_NONE};
        // mbedTLS keeps the pointer and reads up to the closing NONE, so the list has to be static
        // and ended that way.
        mbedtls_ssl_conf_groups(&config, kGroups);
        result |= mbedtls_x509_crt_parse_der(&trusted, root.data(), root.size());
        result |= mbedtls_x509_crt_parse_der(&own, certificate.data(), certificate.size());
        mbedtls_ssl_conf_ca_chain(&config, &trusted, nullptr);
        result |= mbedtls_ssl_conf_own_cert(&config, &own, &key);
        // Comes last, as the configuration must not change once a context uses it.
        return result | mbedtls_ssl_setup(&ssl, &config);
    }

    mbedtls_ssl_context ssl;
    mbedtls_ssl_config config;
    mbedtls_x509_crt trusted, own;
    mbedtls_pk_context key;
};

// Globals, because the signing callback gets no context argument to carry them. Both must be set
// before the client's first step.
bench::Meter* meter;
mbedtls_pk_context device_signer;

/// The co-processor's part: it hashes and signs the whole message, as the firmware's key does.
int sign_as_co_processor(mbedtls_md_type_t digest, const unsigned char* message, size_t size,
                         unsigned char* out, size_t room, size_t* out_size) {
    meter->stop();
    uint8_t hash[32];
    // Any digest but SHA-256 fails with -1 and signs nothing. The only return is below the restart
    // of the meter, so the caller's metering goes on after a failure too.
    int result = digest == MBEDTLS_MD_SHA256 ? mbedtls_sha256(message, size, hash, 0) : -1;
    if (result == 0) {
        result = mbedtls_pk_sign(&device_signer, MBEDTLS_MD_SHA256, hash, sizeof(hash), out, room,
                                 out_size, mbedtls_glue_random, nullptr);
    }
    meter->start();
    return result;
}

// With this table `client.key` holds no key material: a signature asked of it goes to
// `sign_as_co_processor`, which uses `device_signer`. Entries not named here are null.
constexpr mbedtls_pk_info_t kCoProcessorKey = {
    .type = MBEDTLS_PK_ECKEY,
    .name = "ECDSA_HW",
    .get_bitlen = [](mbedtls_pk_context*) -> size_t { return 256; },
    .can_do = [](mbedtls_pk_type_t type) -> int {
        return type == MBEDTLS_PK_ECKEY || type == MBEDTLS_PK_ECDSA;
    },
    .sign_message_func = sign_as_co_processor,
};

std::span<const uint8_t> bytes(const uint8_t* start, const uint8_t* end) {
    return {start, end};
}

/// An MQTT 5 PUBLISH of a state update, as the broker's packets go both ways once connected.
constexpr size_t kPayload = 480;
constexpr char kTopic[] = "zelpora/device/state";

// The topic has 20 characters, so `remaining` is 2 + 20 + 1 + 480 = 503, and with the 3 bytes
// before it the message takes 506. The last 6 bytes of the array stay zero and are sent as well.
std::array<uint8_t, 512> publish_packet() {
    std::array<uint8_t, 512> packet{};
    const size_t topic = sizeof(kTopic) - 1;
    const size_t remaining = 2 + topic + 1 + kPayload;
    size_t at = 0;
    packet[at++] = 0x30;  // PUBLISH, QoS 0
    // MQTT writes this length seven bits at a time, lowest first, the top bit saying that more
    // follows: 503 becomes 0xF7, 0x03. Two bytes serve for 128 to 16383, so a new payload size has
    // to stay within that.
    packet[at++] = uint8_t(0x80 | (remaining & 0x7F));
    packet[at++] = uint8_t(remaining >> 7);
    packet[at++] = 0;
    packet[at++] = uint8_t(topic);
    std::copy_n(kTopic, topic, packet.begin() + at);
    at += topic;
    packet[at++] = 0;  // no properties
    for (size_t i = 0; i < kPayload && at < packet.size(); ++i) packet[at++] = uint8_t(i * 7 + 3);
    return packet;
}

/// Reads one whole record's worth, past what the handshake left (a session ticket).
int read_all(mbedtls_ssl_context& ssl, std::span<uint8_t> into) {
    // The tries are bounded because nothing can fill the pipe while this loop runs. Running out
    // returns a negative code, which fails the callers' comparison with a packet's size.
    for (int tries = 0; tries < 8; ++tries) {
        const int result = mbedtls_ssl_read(&ssl, into.data(), into.size());
        if (result != MBEDTLS_ERR_SSL_WANT_READ &&
            result != MBEDTLS_ERR_SSL_RECEIVED_NEW_SESSION_TICKET) {
            return result;
        }
    }
    return MBEDTLS_ERR_SSL_WANT_READ;
}

/// A few packets each way, the client's sending and receiving metered; false if one did not cross
/// whole.
bool exchange_packets(mbedtls_ssl_context& client, mbedtls_ssl_context& server) {
    constexpr int kEachWay = 4;
    const auto packet = publish_packet();
    std::array<uint8_t, 512> received;
    bench::Meter client_work;
    for (int i = 0; i < kEachWay; ++i) {
        // The meter runs only around the client's own write and read; the server's half of each
        // round is left out.
        client_work.start();
        const int sent = mbedtls_ssl_write(&client, packet.data(), packet.size());
        client_work.stop();
        if (sent != int(packet.size()) || read_all(server, received) != sent) return false;
        if (mbedtls_ssl_write(&server, packet.data(), packet.size()) != int(packet.size())) {
            return false;
        }
        client_work.start();
        const int got = read_all(client, received);
        client_work.stop();
        // On the way back the content is compared as well as the length.
        if (got != int(packet.size()) || received != packet) return false;
    }
    bench::report("TLS 1.3: four MQTT packets of 512 bytes each way, the client's side",
                  client_work.instructions());
    return true;
}

}  // namespace

BENCH_CASE_ON(TlsHandshake, 8192, "MqttSrv") {
    if (psa_crypto_init() != PSA_SUCCESS) return bench::fail("PSA did not start");
    mbedtls_pk_init(&device_signer);
    // Static because the two pipes alone take 32 KiB, four times this case's stack.
    static Side client, server;
    static Pipe to_server, to_client;
    static Ends client_ends{&to_server, &to_client}, server_ends{&to_client, &to_server};
    int result = mbedtls_pk_parse_key(&device_signer, device_key, device_key_end - device_key,
                                      nullptr, 0, mbedtls_glue_random, nullptr);
    result |= mbedtls_pk_setup(&client.key, &kCoProcessorKey);
    result |= mbedtls_pk_parse_key(&server.key, broker_key, broker_key_end - broker_key, nullptr, 0,
                                   mbedtls_glue_random, nullptr);
    result |= client.set_up(MBEDTLS_SSL_IS_CLIENT, bytes(broker_root, broker_root_end),
                            bytes(device_certificate, device_certificate_end));
    result |= server.set_up(MBEDTLS_SSL_IS_SERVER, bytes(device_root, device_root_end),
                            bytes(broker_certificate, broker_certificate_end));
    // The client checks the server's certificate against this name.
    result |= mbedtls_ssl_set_hostname(&client.ssl, "127.0.0.1");  // as the broker's tests name it
    mbedtls_ssl_set_bio(&client.ssl, &client_ends, Ends::send, Ends::receive, nullptr);
    mbedtls_ssl_set_bio(&server.ssl, &server_ends, Ends::send, Ends::receive, nullptr);
    if (result != 0) return bench::fail("the TLS sides did not set up");

    bench::Meter client_work;
    meter = &client_work;
    // Waiting for the peer is no failure, so it becomes 0 and the loop goes on. A client that
    // finds its pipe empty gets WANT_READ, the server then takes its step, and the client tries
    // again in the next round.
    const auto step = [](mbedtls_ssl_context& ssl) {
        const int result = mbedtls_ssl_handshake_step(&ssl);
        return result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE ? 0
                                                                                           : result;
    };
    int server_result = 0;
    // The bound ends the run if both sides only wait for each other.
    for (int steps = 0; steps < 200 && result == 0 && server_result == 0; ++steps) {
        if (mbedtls_ssl_is_handshake_over(&client.ssl) &&
            mbedtls_ssl_is_handshake_over(&server.ssl)) {
            break;
        }
        client_work.start();
        result = step(client.ssl);
        client_work.stop();
        server_result = step(server.ssl);
    }
    if (result != 0 || server_result != 0 || !mbedtls_ssl_is_handshake_over(&client.ssl)) {
        char text[80];
        // mbedTLS codes are negative, so each is negated to print in its usual form, such as
        // -0x7780. Two zeros mean that the rounds ran out without an error.
        snprintf(text, sizeof(text),
                 "the TLS handshake ended with -0x%04X from the client, -0x%04X", -result,
                 -server_result);
        return bench::fail(text);
    }
    bench::report("TLS 1.3 handshake with P-256, the client's side", client_work.instructions(),
                  160'000'000);
    // Does not return on failure, so the signer below is freed either way; unlike a `Side`, it has
    // no destructor to do that.
    if (!exchange_packets(client.ssl, server.ssl)) bench::fail("the MQTT packets did not cross");
    mbedtls_pk_free(&device_signer);
}
