/// The root certificates that TLS servers are checked against, read once at start.
#pragma once

struct CaStorage;
struct mbedtls_x509_crt;

inline constexpr char RECORD_CA_STORAGE[] = "ca_storage";

/// The store's own chain, empty if the bundle was unusable. Any thread may verify against it.
mbedtls_x509_crt* ca_storage_get_cert_chain(const CaStorage* instance);
