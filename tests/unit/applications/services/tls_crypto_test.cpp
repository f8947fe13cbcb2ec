/*
 * Checks the key store's certificate and signing calls against a simulated radio channel. The
 * fixture starts the system and opens the record anew for each test. One test hands the results to
 * the openssl tool, one distorts the channel's answers through `model.fault` and expects the next
 * undisturbed call to succeed, and one runs a console command while faults last.
 */
#include "applications/services/tls_crypto/tls_crypto.h"

#include <gmock/gmock.h>

#include "sim/device.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/terminal.h"

namespace {

using testing::HasSubstr;

struct KeyStore : testing::Test {
    KeyStore() {
        test::start_system();
        store = static_cast<TlsCrypto*>(daxo_record_open(RECORD_TLS_CRYPTO));
    }

    TlsCryptoStatus fetch(TlsCryptoKeyId id = TlsCryptoKeyIdDevice) {
        return tls_crypto_get_certificate(store, id, &certificate);
    }

    TlsCryptoStatus sign(std::string_view message = "message") {
        return tls_crypto_sign(store, TlsCryptoKeyIdDevice, message.data(), message.size(),
                               &signature);
    }

    static std::string bytes_of(const auto& der) { return {der.bytes, der.bytes + der.length}; }

    sim::KeyStoreChannel& model = test::device().radio.key_store;
    TlsCrypto* store;
    TlsCryptoCertificate certificate;
    TlsCryptoSignature signature;
};

TEST_F(KeyStore, OpensslAcceptsItsChainAndItsSignature) {
    test::HostFolder folder;
    folder.write("root", model.identity().root_pem());
    // `certificate` is one shared buffer, so each fetch has to be written to its file before the
    // next one overwrites it.
    ASSERT_EQ(fetch(TlsCryptoKeyIdIntermediate), TlsCryptoStatusOk);
    folder.write("intermediate", bytes_of(certificate));
    ASSERT_EQ(fetch(), TlsCryptoStatusOk);
    folder.write("device", bytes_of(certificate));
    const std::string longest = test::random_bytes(800);
    ASSERT_EQ(sign(longest), TlsCryptoStatusOk);
    folder.write("message", longest);
    folder.write("signature", bytes_of(signature));

    EXPECT_EQ(folder.run("openssl verify -CAfile root -untrusted intermediate device;"
                         "openssl x509 -in device -noout -pubkey >key;"
                         "openssl dgst -sha256 -verify key -signature signature message"),
              "device: OK\nVerified OK\n");
    // 800 bytes, signed above, is the limit: with 801 the process dies instead of returning a
    // status.
    EXPECT_DEATH(sign(longest + "!"), "");
}

TEST_F(KeyStore, RecoversFromEveryBadAnswer) {
    // The delays bracket a limit between 900 and 1100 ms. Sizes 807 and 809 both time out, so an
    // answer of the wrong size counts as none. In the last case bytes 804 and 805 hold 0x0321, low
    // byte first, which is 801.
    const std::tuple<const char*, sim::ChannelFault, TlsCryptoStatus> cases[] = {
        {"silent", {.silent = true}, TlsCryptoStatusErrorTimeout},
        {"slow", {.delay = 900ms}, TlsCryptoStatusOk},
        {"late", {.delay = 1100ms}, TlsCryptoStatusErrorTimeout},
        {"short", {.size = 807}, TlsCryptoStatusErrorTimeout},
        {"long", {.size = 809}, TlsCryptoStatusErrorTimeout},
        {"other type", {.bytes = {{0, 9}}}, TlsCryptoStatusErrorTimeout},
        {"other id", {.bytes = {{3, 0x55}}}, TlsCryptoStatusErrorTimeout},
        {"refused", {.bytes = {{1, 2}}}, TlsCryptoStatusErrorInternal},
        {"lengths of 81 and 801",
         {.bytes = {{84, 81}, {804, 0x21}, {805, 0x03}}},
         TlsCryptoStatusErrorInternal},
    };
    for (const auto& [name, fault, status] : cases) {
        for (const bool signing : {false, true}) {
            model.fault = fault;
            EXPECT_EQ(signing ? sign() : fetch(), status) << name;
            model.fault = {};
            // A late answer to the failed request may still arrive here and must not be taken for
            // this one's.
            EXPECT_EQ(sign(), TlsCryptoStatusOk) << name;
        }
    }
}

TEST_F(KeyStore, SoakCommandCountsErrorsUntilInterrupted) {
    test::Terminal terminal;
    // The fault ends after 66 answers, so the command meets its error limit and then good answers
    // to recover on.
    model.fault = {.bytes = {{1, 2}}, .count = 66};
    const std::string output = terminal.type("tls_crypto_test\r", 2500ms);
    EXPECT_THAT(output, HasSubstr("Failed to sign data\r\n\033[0m\033[33mMax error count reached"));
    EXPECT_THAT(output, HasSubstr("Recovered after 2 errors"));
    terminal.type("\x03", 100ms);
    // The echo shows that Ctrl-C gave the prompt back.
    EXPECT_THAT(terminal.run("echo over"), HasSubstr("over"));
}

}  // namespace
