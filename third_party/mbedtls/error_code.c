// The library's own table of error texts takes some 12 KB of flash for a line of the log. Here the
// errors that a user can act on have a text, and every error shows its code, which
// include/mbedtls/*.h name.
#include <mbedtls/error.h>
#include <mbedtls/pem.h>
#include <mbedtls/pk.h>
#include <mbedtls/ssl.h>
#include <mbedtls/x509.h>
#include <stdio.h>

static const struct {
    int code;
    const char* text;
} kTexts[] = {
    {MBEDTLS_ERR_X509_CERT_VERIFY_FAILED, "Certificate verification failed"},
    {MBEDTLS_ERR_X509_INVALID_FORMAT, "Certificate in an unknown format"},
    {MBEDTLS_ERR_PEM_NO_HEADER_FOOTER_PRESENT, "No PEM header or footer"},
    {MBEDTLS_ERR_PK_KEY_INVALID_FORMAT, "Key in an unknown format"},
    {MBEDTLS_ERR_PK_PASSWORD_REQUIRED, "Key needs a password"},
    {MBEDTLS_ERR_SSL_FATAL_ALERT_MESSAGE, "The peer sent a fatal alert"},
    {MBEDTLS_ERR_SSL_HANDSHAKE_FAILURE, "Handshake failed"},
    {MBEDTLS_ERR_SSL_BAD_PROTOCOL_VERSION, "No protocol version in common"},
    {MBEDTLS_ERR_SSL_BAD_CERTIFICATE, "Bad certificate"},
    {MBEDTLS_ERR_SSL_CONN_EOF, "Connection closed"},
    {MBEDTLS_ERR_SSL_TIMEOUT, "Timed out"},
    {MBEDTLS_ERR_SSL_ALLOC_FAILED, "Out of memory"},
    {MBEDTLS_ERR_X509_ALLOC_FAILED, "Out of memory"},
    {MBEDTLS_ERR_PK_ALLOC_FAILED, "Out of memory"},
};

void mbedtls_strerror(int errnum, char* buffer, size_t buflen) {
    if (buflen == 0) return;
    const unsigned code = errnum < 0 ? -(unsigned)errnum : (unsigned)errnum;
    // A high-level module's code may carry a low-level one in its lowest bits.
    const int high = -(int)(code & 0xFF80);
    const char* text = "TLS error";
    for (size_t i = 0; i < sizeof kTexts / sizeof kTexts[0]; ++i) {
        if (kTexts[i].code == high) text = kTexts[i].text;
    }
    snprintf(buffer, buflen, "%s (%s0x%04X)", text, errnum < 0 ? "-" : "", code);
}
