#pragma once

enum TlsClientCertType {
    TlsClientCertTypeNone,
    TlsClientCertTypeDevice,  ///< The device's own certificate.
    TlsClientCertTypeCustom,  ///< The files named in `paths`.
    TlsClientCertTypeInvalid,
};

/// Both texts are borrowed from the caller.
struct TlsClientCertPaths {
    const char* certificate;
    const char* private_key;
};

struct TlsClientCertInfo {
    TlsClientCertType type;
    TlsClientCertPaths paths;
};

/// How an outgoing TLS connection authenticates itself and its server.
struct TlsConfig {
    TlsClientCertInfo client_cert_info;
    bool is_server_cert_ignored;
};

enum TlsConfigValidationStatus {
    TlsConfigValidationStatusOk,
    TlsConfigValidationStatusInvalidType,
    TlsConfigValidationStatusClientCertNotSpecified,
    TlsConfigValidationStatusPrivateKeyNotSpecified,
};

/// No client certificate, and the server's is verified.
void tls_config_init(TlsConfig* tls_config);

/// Checks that the record is complete. It does not look for the files.
TlsConfigValidationStatus tls_config_validate(const TlsConfig* tls_config);
