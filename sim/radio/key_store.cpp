/*
 * Answers requests for certificates and signatures on one radio channel. A request of any size but
 * the expected one is logged and gets no answer; otherwise one response goes out, with the
 * request's type and id so that the two can be matched. The identity behind the answers is loaded
 * or made at the first request that needs it, and then stays the same.
 */
#include "sim/radio/key_store.h"

#include <algorithm>

namespace sim {
namespace {

constexpr uint8_t kChannelId = 7;

enum : uint8_t { kGetCertificate, kSignMessage };
enum : uint8_t { kIntermediateKey, kDeviceKey };
enum : uint8_t { kOk = 0, kInternalError = 2 };

template <size_t Size>
struct [[gnu::packed]] Counted {
    void assign(const Record& value) {
        std::ranges::copy(value, bytes);
        length = value.size();
    }

    uint8_t bytes[Size];
    uint32_t length;
};

struct [[gnu::packed]] KeyRequest {
    uint8_t type;
    uint8_t reserved_1;
    uint16_t id;
    uint8_t key;
    uint8_t reserved_5[3];
    Counted<800> message;
};
static_assert(sizeof(KeyRequest) == 812);

struct [[gnu::packed]] KeyResponse {
    uint8_t type;
    uint8_t status;
    uint16_t id;
    union {
        Counted<800> certificate;
        Counted<80> signature;
    };
};
static_assert(sizeof(KeyResponse) == 808);

}  // namespace

KeyStoreChannel::KeyStoreChannel(RadioLink& link) : RadioChannel(link, kChannelId, "key_store") {}

const Identity& KeyStoreChannel::identity() {
    if (identity_) return *identity_;
    // Kept data wins over a new identity, and a new one is kept at once, so that later runs show
    // the same certificates.
    if (const auto pem = load_kept()) return identity_.emplace(*pem);
    keep(identity_.emplace().pem());
    return *identity_;
}

void KeyStoreChannel::receive(RecordView record) {
    if (record.size() != sizeof(KeyRequest)) return log("request of a wrong size");
    const KeyRequest request = *record_as<KeyRequest>(record);
    const size_t length = request.message.length;

    KeyResponse response{.type = request.type, .status = kOk, .id = request.id, .certificate = {}};
    if (request.type == kGetCertificate && request.key == kDeviceKey) {
        response.certificate.assign(identity().device_der());
    } else if (request.type == kGetCertificate && request.key == kIntermediateKey) {
        response.certificate.assign(identity().intermediate_der());
    } else if (request.type == kSignMessage && request.key == kDeviceKey && length > 0 &&
               length <= sizeof request.message.bytes) {
        // The length was checked to be 1 to 800 above, so the span stays within the message field.
        response.signature.assign(identity().sign({request.message.bytes, length}));
    } else {
        // Also for a signature with the intermediate key. The body stays all zero.
        response.status = kInternalError;
    }
    send(record_of(response));
}

}  // namespace sim
