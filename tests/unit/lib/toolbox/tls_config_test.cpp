#include "lib/toolbox/tls_config.h"

#include <gtest/gtest.h>

namespace {

TlsConfigValidationStatus status_of(TlsClientCertInfo info) {
    const TlsConfig config{info, false};
    return tls_config_validate(&config);
}

TEST(ToolboxTlsConfig, OnlyACustomCertificateNeedsPaths) {
    EXPECT_EQ(status_of({TlsClientCertTypeDevice}), TlsConfigValidationStatusOk);
    EXPECT_EQ(status_of({TlsClientCertTypeInvalid}), TlsConfigValidationStatusInvalidType);
    EXPECT_EQ(status_of({TlsClientCertTypeCustom, {"c", "k"}}), TlsConfigValidationStatusOk);
    EXPECT_EQ(status_of({TlsClientCertTypeCustom, {"", "k"}}),
              TlsConfigValidationStatusClientCertNotSpecified);
    EXPECT_EQ(status_of({TlsClientCertTypeCustom, {"c", nullptr}}),
              TlsConfigValidationStatusPrivateKeyNotSpecified);
}

}  // namespace
