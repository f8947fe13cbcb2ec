// The client's side of a TLS 1.3 handshake with P-256, as far as its cryptography goes: the key
// exchange, the server's chain against the root it trusts, and the server's signature of the
// handshake. The chain is the tests' kind (tls_chain/make.sh); the device's own signature is made
// by the co-processor and costs the core nothing.
#include <mbedtls/pk.h>
#include <mbedtls/sha256.h>
#include <mbedtls/x509_crt.h>
#include <psa/crypto.h>

#include <span>

#include "bench/cortex/count.h"

extern "C" const uint8_t root_certificate[], root_certificate_end[], leaf_certificate[],
    leaf_certificate_end[], leaf_signature[], leaf_signature_end[], signed_handshake[],
    signed_handshake_end[];

namespace {

constexpr size_t kPointSize = 65;  // uncompressed: 0x04, x and y

psa_key_id_t make_share(uint8_t (&point)[kPointSize]) {
    psa_key_attributes_t attributes = PSA_KEY_ATTRIBUTES_INIT;
    psa_set_key_type(&attributes, PSA_KEY_TYPE_ECC_KEY_PAIR(PSA_ECC_FAMILY_SECP_R1));
    psa_set_key_bits(&attributes, 256);
    psa_set_key_usage_flags(&attributes, PSA_KEY_USAGE_DERIVE);
    psa_set_key_algorithm(&attributes, PSA_ALG_ECDH);
    psa_key_id_t key = 0;
    size_t length = 0;
    if (psa_generate_key(&attributes, &key) != PSA_SUCCESS ||
        psa_export_public_key(key, point, sizeof(point), &length) != PSA_SUCCESS ||
        length != kPointSize) {
        bench::fail("no P-256 key share");
    }
    return key;
}

}  // namespace

BENCH_CASE(TlsHandshake, 6144) {
    if (psa_crypto_init() != PSA_SUCCESS) return bench::fail("PSA did not start");
    mbedtls_x509_crt root, leaf;
    mbedtls_x509_crt_init(&root);
    mbedtls_x509_crt_init(&leaf);
    // The root is read once, with the configuration; the server's share comes in its hello.
    if (mbedtls_x509_crt_parse_der(&root, root_certificate,
                                   root_certificate_end - root_certificate) != 0) {
        return bench::fail("the root did not parse");
    }
    uint8_t server_share[kPointSize];
    const psa_key_id_t server_key = make_share(server_share);

    int result = -1;
    bench::count("TLS 1.3 handshake, client: P-256 key exchange and chain", 160'000'000, [&] {
        uint8_t client_share[kPointSize];
        const psa_key_id_t client_key = make_share(client_share);
        uint8_t secret[32];
        size_t secret_size = 0;
        result = psa_raw_key_agreement(PSA_ALG_ECDH, client_key, server_share, sizeof(server_share),
                                       secret, sizeof(secret), &secret_size);
        psa_destroy_key(client_key);

        uint32_t flags = 0;
        result |= mbedtls_x509_crt_parse_der(&leaf, leaf_certificate,
                                             leaf_certificate_end - leaf_certificate);
        result |= mbedtls_x509_crt_verify(&leaf, &root, nullptr, nullptr, &flags, nullptr, nullptr);

        uint8_t hash[32];
        mbedtls_sha256(signed_handshake, signed_handshake_end - signed_handshake, hash, 0);
        result |= mbedtls_pk_verify(&leaf.pk, MBEDTLS_MD_SHA256, hash, sizeof(hash), leaf_signature,
                                    leaf_signature_end - leaf_signature);
    });
    if (result != 0) bench::fail("the handshake's checks failed");
    psa_destroy_key(server_key);
    mbedtls_x509_crt_free(&leaf);
    mbedtls_x509_crt_free(&root);
}
