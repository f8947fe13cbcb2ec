/*
 * Checks the replacement for mbedTLS's error texts: a known high-level code gets its own text,
 * others a general one, and the number follows where the buffer has room.
 */
#include <gtest/gtest.h>
#include <mbedtls/error.h>
#include <mbedtls/x509.h>

#include <string>

TEST(TlsErrorText, NamesWhatAUserCanActOnAndAlwaysGivesTheCode) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {MBEDTLS_ERR_X509_CERT_VERIFY_FAILED, "Certificate verification failed (-0x2700)"},
        // A high-level code with a low-level one in its lowest bits.
        {MBEDTLS_ERR_X509_INVALID_FORMAT - 0x0062, "Certificate in an unknown format (-0x21E2)"},
        {-0x0010, "TLS error (-0x0010)"},
        {-0x7FFF, "TLS error (-0x7FFF)"},
    };
    for (const auto& each : cases) {
        char text[64];
        mbedtls_strerror(each.code, text, sizeof text);
        EXPECT_EQ(std::string{text}, each.text);
    }
    char short_buffer[8] = "unset";
    // Eight bytes hold seven characters and the terminator, so the text is cut even before the
    // code.
    mbedtls_strerror(MBEDTLS_ERR_X509_CERT_VERIFY_FAILED, short_buffer, sizeof short_buffer);
    EXPECT_EQ(std::string{short_buffer}, "Certifi");
    // With a length of 0 not even a terminator is written.
    mbedtls_strerror(MBEDTLS_ERR_X509_CERT_VERIFY_FAILED, short_buffer, 0);
    EXPECT_EQ(std::string{short_buffer}, "Certifi");
}
