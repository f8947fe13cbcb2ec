/// The certificate and key with which a TLS client proves who it is.
#pragma once

#include <mbedtls/pk.h>
#include <mbedtls/x509_crt.h>

#include "lib/toolbox/tls_config.h"

inline constexpr char kMongooseTlsTag[] = "MongooseTls";

/// Fills an empty chain and key from the key store or from files. False, with the reason logged,
/// for a failure or for a type that names neither.
bool load_client_identity(const TlsClientCertInfo& info, mbedtls_x509_crt& chain,
                          mbedtls_pk_context& key);
