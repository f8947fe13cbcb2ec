#include "applications/services/tls_crypto/tls_crypto.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "applications/services/intercom/intercom.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "TlsCrypto";
constexpr daxo::Milliseconds kTimeout = 1000ms;
constexpr daxo::Milliseconds kReceiveTimeout = 100ms;

enum TlsCryptoRequestType : uint8_t {
    TlsCryptoRequestTypeGetCertificate,
    TlsCryptoRequestTypeSignMessage,
};

constexpr const char* kRequestNames[] = {"GetCertificate", "SignMessage"};

struct [[gnu::packed]] Request {
    TlsCryptoRequestType type;
    uint8_t reserved_1;
    uint16_t id;
    TlsCryptoKeyId key_id;
    uint8_t reserved_5[3];
    uint8_t message[kTlsCryptoMaxMessageSize];
    uint32_t message_length;
};
static_assert(sizeof(Request) == 812);

struct [[gnu::packed]] Response {
    TlsCryptoRequestType type;
    TlsCryptoStatus status;
    uint16_t id;
    uint8_t result[sizeof(TlsCryptoCertificate)];  ///< Or a `TlsCryptoSignature`.
};
static_assert(sizeof(Response) == 808 && sizeof(TlsCryptoSignature) == 84);

template <typename Result>
TlsCryptoStatus unpack(const Response& response, Result& out) {
    if (response.status != TlsCryptoStatusOk) return response.status;
    uint32_t length;
    memcpy(&length, response.result + offsetof(Result, length), sizeof length);
    if (length > sizeof out.bytes) return TlsCryptoStatusErrorInternal;
    memcpy(&out, response.result, sizeof out);
    return TlsCryptoStatusOk;
}

}  // namespace

struct TlsCrypto {
    [[noreturn]] void run() {
        for (;;) requests_.serve();
    }

    template <typename Result>
    TlsCryptoStatus call(TlsCryptoRequestType type, TlsCryptoKeyId key_id,
                         std::span<const uint8_t> message, Result& out) {
        daxo::Reply<TlsCryptoStatus> reply;
        const auto serve = [&] {
            const bool answered = send(type, key_id, message) && await_response();
            reply.send(answered ? logged(unpack(response_, out)) : TlsCryptoStatusErrorTimeout);
        };
        if (!requests_.post([&serve] { serve(); }, kTimeout)) return TlsCryptoStatusErrorTimeout;
        return reply.wait();
    }

private:
    bool send(TlsCryptoRequestType type, TlsCryptoKeyId key_id, std::span<const uint8_t> message) {
        memset(&request_, 0, sizeof request_);
        request_.type = type;
        request_.id = next_request_id_++;
        request_.key_id = key_id;
        std::ranges::copy(message, request_.message);
        request_.message_length = message.size();
        return intercom_tx(channel_, &request_, sizeof request_, kTimeout.count()) ==
               sizeof request_;
    }

    // Answers to requests that gave up may still be waiting.
    bool await_response() {
        while (daxo_message_queue_get(responses_, &response_, kTimeout.count()) == DaxoStatusOk) {
            if (response_.type == request_.type && response_.id == request_.id) return true;
        }
        return false;
    }

    TlsCryptoStatus logged(TlsCryptoStatus status) const {
        const char* name = kRequestNames[request_.type];
        if (status == TlsCryptoStatusOk) {
            DAXO_LOG_D(kTag, "%s OK", name);
        } else {
            DAXO_LOG_E(kTag, "%s (%hu) failed with error: %d", name, request_.id, status);
        }
        return status;
    }

    void on_record(const void* data, size_t size) {
        if (size != sizeof(Response)) {
            DAXO_LOG_W(kTag, "Dropping a record of %zu bytes", size);
        } else if (!responses_.put(*static_cast<const Response*>(data), kReceiveTimeout)) {
            DAXO_LOG_W(kTag, "Dropping response");
        }
    }

    daxo::Requests requests_{1};
    daxo::Queue<Response> responses_{1};
    Request request_;
    Response response_;
    uint16_t next_request_id_ = 0;
    daxo::Record<Intercom> intercom_{RECORD_INTERCOM};
    IntercomChannel* channel_ = intercom_channel_open(intercom_, IntercomChannelIdTlsCrypto,
                                                      daxo::thunk<&TlsCrypto::on_record>, this);
};

TlsCryptoStatus tls_crypto_get_certificate(TlsCrypto* instance, TlsCryptoKeyId key_id,
                                           TlsCryptoCertificate* out) {
    daxo_check(instance && key_id < TlsCryptoKeyIdMax && out);
    return instance->call(TlsCryptoRequestTypeGetCertificate, key_id, {}, *out);
}

TlsCryptoStatus tls_crypto_sign(TlsCrypto* instance, TlsCryptoKeyId key_id, const void* message,
                                size_t message_len, TlsCryptoSignature* out) {
    daxo_check(instance && key_id < TlsCryptoKeyIdMax && message && out);
    daxo_check(message_len > 0 && message_len <= kTlsCryptoMaxMessageSize);
    return instance->call(TlsCryptoRequestTypeSignMessage, key_id,
                          {static_cast<const uint8_t*>(message), message_len}, *out);
}

int32_t tls_crypto_srv(void*) {
    auto* instance = new TlsCrypto;
    daxo_record_create(RECORD_TLS_CRYPTO, instance);
    instance->run();
}
