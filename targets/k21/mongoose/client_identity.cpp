/*
 * Loads the certificate chain and private key for a TLS client, either from the device's key store
 * or from two files. With the key store, the private key never enters the key context: a custom
 * key type passes each signing request on to the store. With files, both are read whole into
 * memory and parsed by Mbed TLS.
 */
#include "targets/k21/mongoose/client_identity.h"

#include <mbedtls/ssl.h>

extern "C" {
#include <pk_wrap.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "applications/services/storage/storage.h"
#include "applications/services/tls_crypto/tls_crypto.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/mbedtls/mbedtls_glue.h"

namespace {

constexpr auto& kTag = kMongooseTlsTag;
constexpr size_t kMaxFileSize = 350000;

const char* reason_of(TlsCryptoStatus status) {
    return status == TlsCryptoStatusErrorTimeout ? "timeout" : "internal error";
}

bool parsed(const char* what, int result) {
    // A positive result counts the certificates of a PEM file that were skipped.
    if (result != 0) DAXO_LOG_E(kTag, "%s parse error -0x%04X", what, std::abs(result));
    // Stricter than the library: a PEM file of three certificates of which one cannot be parsed
    // gives 1, and the whole file is refused.
    return result == 0;
}

int sign_with_device_key(mbedtls_md_type_t digest, const unsigned char* message,
                         size_t message_size, unsigned char* out, size_t room, size_t* out_size) {
    // Refused before the key store is opened, as this key signs only with SHA-256.
    if (digest != MBEDTLS_MD_SHA256) {
        DAXO_LOG_E(kTag, "Unsupported MD algorithm 0x%02X", digest);
        return MBEDTLS_ERR_SSL_FEATURE_UNAVAILABLE;
    }
    const daxo::Record<TlsCrypto> key_store{RECORD_TLS_CRYPTO};
    TlsCryptoSignature signature;
    const auto status =
        tls_crypto_sign(key_store, TlsCryptoKeyIdDevice, message, message_size, &signature);
    if (status != TlsCryptoStatusOk) {
        DAXO_LOG_E(kTag, "Failed to sign with hw crypto: %s", reason_of(status));
        // The timeout keeps its own code, so that the TLS layer can tell a slow key store from a
        // failed one.
        return status == TlsCryptoStatusErrorTimeout ? MBEDTLS_ERR_SSL_TIMEOUT
                                                     : MBEDTLS_ERR_SSL_INTERNAL_ERROR;
    }
    // Checked before the copy, because the library's buffer may be shorter than the signature.
    if (signature.length > room) return MBEDTLS_ERR_SSL_BUFFER_TOO_SMALL;
    std::copy_n(signature.bytes, signature.length, out);
    *out_size = signature.length;
    return 0;
}

// Stands in for a key in memory: it answers the library's questions about size and type and sends
// signing to the key store. It claims ECKEY and ECDSA only, so the library will not try it for
// anything else.
constexpr mbedtls_pk_info_t kDeviceKey = {
    .type = MBEDTLS_PK_ECKEY,
    .name = "ECDSA_HW",
    .get_bitlen = [](mbedtls_pk_context*) -> size_t { return 256; },
    .can_do = [](mbedtls_pk_type_t type) -> int {
        return type == MBEDTLS_PK_ECKEY || type == MBEDTLS_PK_ECDSA;
    },
    .sign_message_func = sign_with_device_key,
};

bool load_from_key_store(mbedtls_x509_crt& chain, mbedtls_pk_context& key) {
    const daxo::Record<TlsCrypto> key_store{RECORD_TLS_CRYPTO};
    const auto certificate = std::make_unique<TlsCryptoCertificate>();
    // The order matters: parsing appends to the chain, and TLS sends the device's own certificate
    // first, followed by the one that issued it. The parser copies its input, so one buffer serves
    // both rounds.
    for (const auto id : {TlsCryptoKeyIdDevice, TlsCryptoKeyIdIntermediate}) {
        const auto status = tls_crypto_get_certificate(key_store, id, certificate.get());
        if (status != TlsCryptoStatusOk) {
            DAXO_LOG_E(kTag, "Failed to get certificate from hw crypto: %s", reason_of(status));
            return false;
        }
        const int result =
            mbedtls_x509_crt_parse_der(&chain, certificate->bytes, certificate->length);
        if (!parsed("Cert", result)) return false;
    }
    return mbedtls_pk_setup(&key, &kDeviceKey) == 0;
}

/// The file and a terminator; empty on failure.
std::vector<uint8_t> read_file(const char* path) {
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    const OwnedFile file{storage};
    if (!storage_file_open(file, path, FSAM_READ, FSOM_OPEN_EXISTING)) {
        DAXO_LOG_E(kTag, "Failed to open file for reading: %s", storage_file_get_error_desc(file));
        return {};
    }
    const uint64_t size = storage_file_size(file);
    // The limit is tested first, so size + 1 can neither wrap nor be cut short. Asking the heap
    // beforehand turns a shortage into a logged failure.
    if (size > kMaxFileSize || !memmgr_can_allocate(size + 1)) {
        DAXO_LOG_E(kTag, "Failed to read file: %s", "too large");
        return {};
    }
    // The vector starts zeroed, so its last byte is the terminator. An empty file gives one zero
    // byte, not an empty vector, and is left for the parser to refuse.
    std::vector<uint8_t> content(size + 1);
    // A short read counts as a failure, so a truncated file never reaches the parser.
    if (storage_file_read(file, content.data(), size) != size) {
        DAXO_LOG_E(kTag, "Failed to read file: %s", storage_file_get_error_desc(file));
        return {};
    }
    return content;
}

bool load_certificate_file(const char* path, mbedtls_x509_crt& chain) {
    const auto file = read_file(path);
    return !file.empty() &&
           parsed("Cert", mbedtls_x509_crt_parse(&chain, file.data(), file.size()));
}

bool load_key_file(const char* path, mbedtls_pk_context& key) {
    const auto file = read_file(path);
    if (file.empty()) return false;
    // PEM needs the terminator counted, and a DER key must not be followed by anything.
    const bool is_pem = strstr(reinterpret_cast<const char*>(file.data()), "-----BEGIN ");
    // A DER key of 121 bytes is held in 122, and 121 are passed; a PEM file of 227 bytes is passed
    // as 228. The random source is there for the library's own use while it checks the key.
    return parsed("Key", mbedtls_pk_parse_key(&key, file.data(), file.size() - !is_pem, nullptr, 0,
                                              mbedtls_glue_random, nullptr));
}

}  // namespace

// A failure can leave the chain partly filled, for example when the certificate loads but the key
// does not, so the caller must free both objects in either case.
bool load_client_identity(const TlsClientCertInfo& info, mbedtls_x509_crt& chain,
                          mbedtls_pk_context& key) {
    switch (info.type) {
    case TlsClientCertTypeDevice: return load_from_key_store(chain, key);
    case TlsClientCertTypeCustom:
        return load_certificate_file(info.paths.certificate, chain) &&
               load_key_file(info.paths.private_key, key);
    default: return false;
    }
}
