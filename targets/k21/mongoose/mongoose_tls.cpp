/*
 * Sets up an Mbed TLS session for a Mongoose connection and hangs it on `conn->tls`.
 * `mongoose_tls_init` prepares the structures, then configures protocol, server check and client
 * identity in turn, stopping at the first failure and releasing everything through `mg_tls_free`.
 * Once it succeeds, Mongoose drives the handshake, and the encrypted bytes travel through the two
 * socket callbacks.
 */
#include "targets/k21/mongoose/mongoose_tls.h"

#include <mongoose.h>

#include <string>

#include "applications/services/ca_storage/ca_storage.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/mbedtls/mbedtls_glue.h"
#include "targets/k21/mongoose/client_identity.h"

namespace {

constexpr auto& kTag = kMongooseTlsTag;

bool succeeded(const char* call, int result) {
    // Mbed TLS errors are negative, so the sign is printed apart from the digits: -0x7780 appears
    // as -7780.
    if (result != 0) DAXO_LOG_E(kTag, "%s() failed: -%04X", call, -result);
    return result == 0;
}

int send_to_socket(void* conn, const unsigned char* data, size_t size) {
    const long sent = mg_io_send(static_cast<mg_connection*>(conn), data, size);
    // Mbed TLS retries later on this code but gives up the connection on an ordinary error, so a
    // full socket must not be reported as a failure. A count below `size` is fine: the library
    // sends the rest itself.
    if (sent == MG_IO_WAIT) return MBEDTLS_ERR_SSL_WANT_WRITE;
    return sent == MG_IO_ERR ? MBEDTLS_ERR_NET_SEND_FAILED : sent;
}

int receive_from_socket(void* conn, unsigned char* data, size_t size) {
    const long received = mg_io_recv(static_cast<mg_connection*>(conn), data, size);
    if (received == MG_IO_WAIT) return MBEDTLS_ERR_SSL_WANT_READ;
    return received == MG_IO_ERR ? MBEDTLS_ERR_NET_RECV_FAILED : received;
}

void log_debug_line(void* conn, int level, const char*, int, const char* line) {
    // Mbed TLS ends its debug lines with a newline; the precision leaves it out, as the log adds
    // its own.
    DAXO_LOG_I(kTag, "%lu %d %.*s", static_cast<mg_connection*>(conn)->id, level,
               static_cast<int>(strlen(line)) - 1, line);
}

// Initialises all members before any step can fail, because `mg_tls_free` will release all of
// them, including those that were never filled.
void initialise(mg_tls& tls) {
    psa_crypto_init();
    mbedtls_ssl_init(&tls.ssl);
    mbedtls_ssl_config_init(&tls.conf);
    mbedtls_x509_crt_init(&tls.ca);
    mbedtls_x509_crt_init(&tls.cert);
    mbedtls_pk_init(&tls.pk);
}

bool configure_protocol(mbedtls_ssl_config& conf, mg_connection* conn) {
    mbedtls_ssl_conf_dbg(&conf, log_debug_line, conn);
    const int result = mbedtls_ssl_config_defaults(
        &conf, conn->is_client ? MBEDTLS_SSL_IS_CLIENT : MBEDTLS_SSL_IS_SERVER,
        MBEDTLS_SSL_TRANSPORT_STREAM, MBEDTLS_SSL_PRESET_DEFAULT);
    if (!succeeded("mbedtls_ssl_config_defaults", result)) return false;
    mbedtls_ssl_conf_rng(&conf, mbedtls_glue_random, nullptr);
    mbedtls_ssl_conf_min_tls_version(&conf, MBEDTLS_SSL_VERSION_TLS1_2);
    mbedtls_ssl_conf_max_tls_version(&conf, MBEDTLS_SSL_VERSION_TLS1_3);
    return true;
}

bool configure_server_check(mg_tls& tls, const char* url, bool is_ignored) {
    const daxo::Record<CaStorage> roots{RECORD_CA_STORAGE};
    mbedtls_ssl_conf_ca_chain(&tls.conf, ca_storage_get_cert_chain(roots), nullptr);
    mbedtls_ssl_conf_authmode(&tls.conf,
                              is_ignored ? MBEDTLS_SSL_VERIFY_NONE : MBEDTLS_SSL_VERIFY_REQUIRED);

    const mg_str host = mg_url_host(url);
    if (host.len == 0) {
        DAXO_LOG_E(kTag, "Failed to determine hostname");
        return false;
    }
    // `host` points into the URL and has no terminator, hence the string. Mbed TLS copies the
    // name, so the temporary may go. It is used both for server name indication and for matching
    // the certificate.
    return succeeded("mbedtls_ssl_set_hostname",
                     mbedtls_ssl_set_hostname(&tls.ssl, std::string(host.buf, host.len).c_str()));
}

bool configure_identity(mg_tls& tls, const TlsClientCertInfo& info) {
    if (info.type == TlsClientCertTypeNone) return true;
    // The configuration keeps pointers to the certificate and key rather than copies, which is why
    // both live in `mg_tls` next to it.
    if (load_client_identity(info, tls.cert, tls.pk) &&
        succeeded("mbedtls_ssl_conf_own_cert",
                  mbedtls_ssl_conf_own_cert(&tls.conf, &tls.cert, &tls.pk))) {
        return true;
    }
    DAXO_LOG_E(kTag, "Failed to load client certificates");
    return false;
}

}  // namespace

bool mongoose_tls_init(mg_connection* conn, const char* url, const TlsConfig* config) {
    daxo_check(conn && url && config);
    if (conn->is_listening) return false;

    auto& tls = *static_cast<mg_tls*>(calloc(1, sizeof(mg_tls)));
    // Attached before the first step that can fail, since `mg_tls_free` finds the session through
    // the connection.
    conn->tls = &tls;
    initialise(tls);
    if (!configure_protocol(tls.conf, conn) ||
        !configure_server_check(tls, url, config->is_server_cert_ignored) ||
        !configure_identity(tls, config->client_cert_info) ||
        !succeeded("mbedtls_ssl_setup", mbedtls_ssl_setup(&tls.ssl, &tls.conf))) {
        mg_tls_free(conn);
        return false;
    }
    conn->is_tls = true;
    conn->is_tls_hs = true;
    mbedtls_ssl_set_bio(&tls.ssl, conn, send_to_socket, receive_from_socket, nullptr);
    return true;
}
