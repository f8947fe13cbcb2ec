/*
 * Reads a PEM bundle from storage at system start, parses it into one chain and offers that chain
 * as a record. Failures are logged and not passed on: the record is created in any case, with an
 * empty chain if the file could not be read.
 */
#include "applications/services/ca_storage/ca_storage.h"

#include <mbedtls/x509_crt.h>
#include <psa/crypto.h>

#include <vector>

#include "applications/services/network/network.h"
#include "applications/services/storage/storage.h"
#include "lib/daxo/daxo.h"

struct CaStorage {
    // The library caches in the keys, under their own locks.
    mutable mbedtls_x509_crt cert_chain_head;
};

namespace {

constexpr char kTag[] = "CaStorage";
constexpr char kBundlePath[] = "/ext/apps_assets/shared/ca/cacert.pem";
constexpr size_t kMaxBundleSize = 350000;

/// The text with its terminator; empty on failure.
std::vector<uint8_t> read_bundle() {
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    const OwnedFile file{storage};
    if (!storage_file_open(file, kBundlePath, FSAM_READ, FSOM_OPEN_EXISTING)) {
        DAXO_LOG_E(kTag, "Failed to open CA bundle file: %s", kBundlePath);
        return {};
    }
    const uint64_t size = storage_file_size(file);
    if (size == 0) {
        DAXO_LOG_E(kTag, "CA bundle file is empty");
        return {};
    }
    // Refused before the buffer is allocated, so that the file's size cannot claim more heap than
    // this limit.
    if (size > kMaxBundleSize) {
        DAXO_LOG_E(kTag, "CA bundle file size exceeds %zu KB", kMaxBundleSize / 1000);
        return {};
    }
    // The extra byte stays zero: mbedTLS takes PEM text only with its terminating null, counted in
    // the length.
    std::vector<uint8_t> text(size + 1);
    if (const size_t read = storage_file_read(file, text.data(), size); read != size) {
        DAXO_LOG_E(kTag, "Failed to read CA bundle file: expected %" PRIu64 ", read %zu bytes",
                   size, read);
        return {};
    }
    DAXO_LOG_D(kTag, "Load CA bundle file OK");
    return text;
}

void parse_bundle(const std::vector<uint8_t>& text, mbedtls_x509_crt& chain) {
    // A positive result is the number of certificates that were skipped; the others are in the
    // chain and can be used.
    const int result = mbedtls_x509_crt_parse(&chain, text.data(), text.size());
    if (result == 0) {
        DAXO_LOG_I(kTag, "Load CA bundle OK");
    } else if (result > 0) {
        DAXO_LOG_W(kTag, "Failed to parse %d certificates in the chain", result);
    } else {
        DAXO_LOG_E(kTag, "Failed to parse CA bundle file: -0x%04X", -result);
    }
}

CaStorage* ca_storage_alloc() {
    auto* instance = new CaStorage;
    psa_crypto_init();
    // Needed even when no bundle follows, so that the chain handed out is a valid empty list.
    mbedtls_x509_crt_init(&instance->cert_chain_head);
    if (const auto text = read_bundle(); !text.empty()) {
        parse_bundle(text, instance->cert_chain_head);
    }
    return instance;
}

}  // namespace

mbedtls_x509_crt* ca_storage_get_cert_chain(const CaStorage* instance) {
    daxo_check(instance);
    return &instance->cert_chain_head;
}

void ca_storage_on_system_start() {
    const daxo::Record<Network> library_has_locks{RECORD_NETWORK};
    daxo_record_create(RECORD_CA_STORAGE, ca_storage_alloc());
}
