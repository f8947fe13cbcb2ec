/// The device's TLS identity. Its key stays in the co-processor, which signs on request.
///
/// The calls block: up to a second each for their turn, for the link and for the answer. The record
/// exists once the link is up.
#pragma once

#include <cstddef>
#include <cstdint>

struct TlsCrypto;

inline constexpr char RECORD_TLS_CRYPTO[] = "tls_crypto";

inline constexpr size_t kTlsCryptoMaxMessageSize = 800;

enum TlsCryptoKeyId : uint8_t {
    TlsCryptoKeyIdIntermediate,
    TlsCryptoKeyIdDevice,
    TlsCryptoKeyIdMax,
};

enum TlsCryptoStatus : uint8_t {
    TlsCryptoStatusOk,
    TlsCryptoStatusErrorTimeout,
    TlsCryptoStatusErrorInternal,
};

/// DER.
struct TlsCryptoCertificate {
    uint8_t bytes[800];
    uint32_t length;
};

/// ECDSA, in DER.
struct TlsCryptoSignature {
    uint8_t bytes[80];
    uint32_t length;
};

/// `out` is written only on success, and its length then fits its bytes.
TlsCryptoStatus tls_crypto_get_certificate(TlsCrypto* instance, TlsCryptoKeyId key_id,
                                           TlsCryptoCertificate* out);

/// Signs the SHA-256 of a message of 1 to 800 bytes. `out` as above.
TlsCryptoStatus tls_crypto_sign(TlsCrypto* instance, TlsCryptoKeyId key_id, const void* message,
                                size_t message_len, TlsCryptoSignature* out);
