// "tls_crypto_test": signs random messages until it is interrupted or the key store keeps failing.
#include <vector>

#include "applications/services/tls_crypto/tls_crypto.h"
#include "lib/cli/command.h"
#include "lib/daxo/daxo.h"
#include "targets/k21/daxo_hal/daxo_hal_random.h"

namespace {

constexpr unsigned kRounds = 10;
constexpr unsigned kMaxErrorsInARow = 63;
constexpr uint32_t kPauseMs = 1000;

/// False when the user ended it.
bool sign_until_too_many_errors(TlsCrypto* key_store, PipeSide* pipe) {
    std::vector<uint8_t> message(kTlsCryptoMaxMessageSize);
    TlsCryptoSignature signature;
    for (unsigned errors = 0; errors <= kMaxErrorsInARow;) {
        if (cli_is_pipe_broken_or_is_etx_next_char(pipe)) return false;
        daxo_hal_random_fill_buf(message.data(), message.size());
        if (tls_crypto_sign(key_store, TlsCryptoKeyIdDevice, message.data(), message.size(),
                            &signature) != TlsCryptoStatusOk) {
            printf(ANSI_RED "Failed to sign data\r\n" ANSI_RESET);
            ++errors;
        } else if (errors > 0) {
            printf(ANSI_GREEN "Recovered after %u errors\r\n" ANSI_RESET, errors);
            errors = 0;
        }
    }
    return true;
}

}  // namespace

void tls_crypto_test_command(PipeSide* pipe, DaxoString*, void*) {
    const daxo::Record<TlsCrypto> key_store{RECORD_TLS_CRYPTO};
    for (unsigned round = 0; round < kRounds; ++round) {
        const uint32_t started = daxo_get_tick();
        if (!sign_until_too_many_errors(key_store, pipe)) return;
        printf("\033[33mMax error count reached in %" PRIu32 " s, retrying ...\r\n" ANSI_RESET,
               (daxo_get_tick() - started) / 1000);
        daxo_delay_ms(kPauseMs);
    }
}
