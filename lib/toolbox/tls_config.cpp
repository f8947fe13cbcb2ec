#include "lib/toolbox/tls_config.h"

#include "lib/daxo/core/check.h"

namespace {

bool is_given(const char* path) {
    return path && *path != '\0';
}

TlsConfigValidationStatus tls_config_validate_client_cert_paths(const TlsClientCertPaths* paths) {
    if (!is_given(paths->certificate)) return TlsConfigValidationStatusClientCertNotSpecified;
    if (!is_given(paths->private_key)) return TlsConfigValidationStatusPrivateKeyNotSpecified;
    return TlsConfigValidationStatusOk;
}

}  // namespace

void tls_config_init(TlsConfig* tls_config) {
    daxo_check(tls_config);
    *tls_config = {};
}

TlsConfigValidationStatus tls_config_validate(const TlsConfig* tls_config) {
    daxo_check(tls_config);
    const TlsClientCertInfo& client = tls_config->client_cert_info;
    switch (client.type) {
    case TlsClientCertTypeNone:
    case TlsClientCertTypeDevice: return TlsConfigValidationStatusOk;
    case TlsClientCertTypeCustom: return tls_config_validate_client_cert_paths(&client.paths);
    default: return TlsConfigValidationStatusInvalidType;
    }
}
