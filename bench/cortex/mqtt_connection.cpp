// The cloud link's connection as the MQTT service makes it, on a thread of its stack: the service's
// connection and account code, Mongoose's MQTT client and the firmware's TLS set-up, against the
// broker of mqtt_broker.h, whose work, and the co-processor's, is neither metered nor on this
// thread.
//
// Stand-ins for what the image lacks: lwIP's sockets are pipes (pipe_sockets.h); the key store in
// the co-processor gives the test chain's certificates and signs with the meter stopped; the CA
// bundle holds the broker's test root; the broker is named by its address, so no resolver is
// asked; the chip's unique id is a fixed one. The service's settings files are not read: the
// bench gives the connection a device that is not yet linked to an account.
#include <mbedtls/x509_crt.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "applications/services/ca_storage/ca_storage.h"
#include "applications/services/mqtt/account.h"
#include "applications/services/mqtt/connection.h"
#include "applications/services/storage/storage.h"
#include "applications/services/tls_crypto/tls_crypto.h"
#include "bench/cortex/count.h"
#include "bench/cortex/mqtt_broker.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_version.h"
#include "targets/k21/mongoose/mongoose_dns.h"

extern "C" const uint8_t device_root[], device_root_end[], device_certificate[],
    device_certificate_end[];

namespace {

/// The meter that runs while the client works, which the co-processor's signature stops.
bench::Meter* meter;
/// The far side, which also signs as the co-processor.
bench::MqttBroker* far_side;

constexpr std::array<uint8_t, 12> kChipId = {0x00, 0x2A, 0x00, 0x1C, 0x33, 0x32,
                                             0x51, 0x17, 0x38, 0x36, 0x38, 0x34};

constexpr char kPin[] = "493817";
constexpr char kPinMessage[] = R"({"code":"493817","expires_at":1798571340})";

/// A state update of the size that the device publishes while linked.
constexpr size_t kStateSize = 480;

std::span<const uint8_t> bytes(const uint8_t* start, const uint8_t* end) {
    return {start, end};
}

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
bool turn_until(MqttConnection& connection, bench::MqttBroker& broker, bench::Meter& client,
                Done done) {
    for (int turns = 0; turns < 200; ++turns) {
        if (done()) return true;
        client.start();
        connection.poll();
        client.stop();
        if (!broker.turn()) return false;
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
    size_t signature_size = 0;
    const int result =
        far_side->sign({static_cast<const uint8_t*>(message), size}, out->bytes, &signature_size);
    out->length = signature_size;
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
    // The records' objects lie beside the service's state, out of the thread's frames.
    static TlsCrypto key_store;
    static CaStorage roots;
    mbedtls_x509_crt_init(&roots.roots);
    const auto far = std::make_unique<bench::MqttBroker>();
    bench::MqttBroker& broker = *far;
    far_side = &broker;
    const int result = broker.set_up(roots.roots);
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
    const auto send_pin = [&] { return broker.publish(topic, kPinMessage); };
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
}
