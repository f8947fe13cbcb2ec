/*
 * Tests the firmware's side of Mongoose and the certificate store that its TLS relies on. The
 * store cases boot with bundles of chosen sizes, and the file-system case calls the mg_fs
 * functions directly. The TLS cases run a handshake against an OpenSSL server on the host, or call
 * mongoose_tls_init() on a bare connection to see each failure. What the device reports is read
 * from its console, which can lag behind the call, so most of those checks wait.
 */
#include <gmock/gmock.h>

#include "applications/services/ca_storage/ca_storage.h"
#include "applications/services/network/network.h"
#include "sim/device.h"
#include "targets/k21/mongoose/mongoose_glue.h"
#include "targets/k21/mongoose/mongoose_tls.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"
#include "tests/unit/harness/wifi.h"

// Last: lwIP declares a `pollfd` of its own unless the simulator has brought the host's.
#include <mongoose.h>

namespace {

using testing::HasSubstr;

constexpr char kBundle[] = "/ext/apps_assets/shared/ca/cacert.pem";

size_t count_roots() {
    size_t count = 0;
    const daxo::Record<CaStorage> store{RECORD_CA_STORAGE};
    // An empty mbedTLS chain still has a first element, with version 0, so testing the pointer
    // alone would count one root too many.
    for (auto* root = ca_storage_get_cert_chain(store); root && root->version; root = root->next) {
        ++count;
    }
    return count;
}

// Boots with a bundle of exactly `size` bytes that holds one certificate; line feeds fill the
// rest. The size must not be less than the certificate's, or resize() would cut it. The bundle has
// to be on the image before the system starts.
void start_with_bundle_of(size_t size) {
    std::string bundle = test::device().radio.key_store.identity().root_pem();
    bundle.resize(size, '\n');
    test::put_on_image(kBundle, bundle);
    test::start_system();
}

TEST(CaStorage, ParsesAllOfTheFactoryBundle) {
    test::start_system();
    EXPECT_GT(count_roots(), 100u);
    EXPECT_TRUE(test::wait_for_console("Load CA bundle OK"));
}

TEST(CaStorage, TakesABundleOfTheLargestSize) {
    start_with_bundle_of(350000);
    EXPECT_EQ(count_roots(), 1u);
}

TEST(CaStorage, StaysEmptyForALargerOne) {
    // One byte over the limit: the bundle is refused whole, although its only certificate lies at
    // the very start.
    start_with_bundle_of(350001);
    EXPECT_EQ(count_roots(), 0u);
    EXPECT_TRUE(test::wait_for_console("CA bundle file size exceeds 350 KB"));
}

TEST(Mongoose, FileSystemAppendsListsAndMoves) {
    test::start_storage();
    const mg_fs& fs = *http_fs_get();
    ASSERT_TRUE(fs.mkd("/ext/a/b"));
    for (const char* piece : {"one", "two"}) {
        // MG_FS_WRITE appends, so the second round must leave "onetwo", the six bytes checked
        // below.
        void* file = fs.op("/ext/a/f", MG_FS_WRITE);
        EXPECT_EQ(fs.wr(file, piece, 3), 3u);
        EXPECT_EQ(fs.op("/ext/a/f", MG_FS_WRITE), nullptr) << "must not wait for the first writer";
        fs.cl(file);
    }
    ASSERT_TRUE(fs.mv("/ext/a/f", "/ext/a/g"));

    size_t size = 0;
    // The result is a set of flags: 1 for reading plus 2 for writing make 3 for a file, a
    // directory adds 4, and 0 means that nothing is there. The size and time pointers may be null.
    EXPECT_EQ(fs.st("/ext/a/g", &size, nullptr), 3);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(fs.st("/ext/a", nullptr, nullptr), 7);
    EXPECT_EQ(fs.st("/ext/a/f", nullptr, nullptr), 0);
    EXPECT_EQ(fs.op("/ext/a", MG_FS_READ), nullptr);
    EXPECT_EQ(fs.op("/ext/a", MG_FS_READ | MG_FS_DIR), nullptr);
    EXPECT_TRUE(test::wait_for_console("TODO: fs_open MG_FS_DIR"));
    EXPECT_EQ(fs.op("/ext/a/g", MG_FS_READ | MG_FS_DIR), nullptr) << "the flag, not the path";

    // Zeroed, because rd() adds no terminator: from offset 2 only four of the eight bytes asked
    // for are there.
    char text[8] = {};
    void* file = fs.op("/ext/a/g", MG_FS_READ);
    fs.sk(file, 2);
    fs.rd(file, text, sizeof text);
    fs.cl(file);
    EXPECT_STREQ(text, "etwo");

    // Static, so that the lambda needs no capture and can convert to the plain function pointer
    // that ls() takes.
    static std::vector<std::string> names;
    const auto collect = [](const char* name, void*) { names.push_back(name); };
    fs.ls("/ext/a", collect, nullptr);
    EXPECT_THAT(names, testing::UnorderedElementsAre("b", "g"));
}

/// A client that proves the device key to a server, says hello once it has, and leaves.
struct TlsClient {
    // The connection carries its TlsClient in fn_data, as given to mg_connect(). TLS is set up
    // once TCP is connected, and the outcome is left in `error` and `is_closed` for the polling
    // loop and the checks after it.
    static void on_event(mg_connection* conn, int event, void* data) {
        auto& self = *static_cast<TlsClient*>(conn->fn_data);
        if (event == MG_EV_CONNECT) {
            const TlsConfig config = {.client_cert_info = {TlsClientCertTypeDevice},
                                      .is_server_cert_ignored = true};
            if (!mongoose_tls_init(conn, self.url.c_str(), &config)) conn->is_closing = true;
        } else if (event == MG_EV_TLS_HS) {
            mg_send(conn, "hello\n", 6);
            // Draining sends what is queued before it closes. is_closing would drop the greeting.
            conn->is_draining = true;
        } else if (event == MG_EV_ERROR) {
            self.error = static_cast<const char*>(data);
        } else if (event == MG_EV_CLOSE) {
            self.is_closed = true;
        }
    }

    std::string url;
    std::string error;
    bool is_closed = false;
};

// The key is P-256 and the co-processor hashes with SHA-256: that one scheme, or none.
TEST(MongooseTls, ProvesTheDeviceKeyOnlyWithTheSchemeOfTheKey) {
    test::join_wifi();
    // The server is a process of the host and runs in real time, so the device's clock must not
    // run ahead of it.
    test::follow_real_time();
    const NetworkThreadScope sockets;
    const test::HostFolder folder;
    // The server verifies the client against this root, the one of the device's own identity.
    folder.write("clients.pem", test::device().radio.key_store.identity().root_pem());
    folder.run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=s "
               "-keyout key -out crt 2>&1");

    const std::pair<std::string, bool> cases[] = {
        {"ecdsa_secp256r1_sha256", true},
        {"ecdsa_secp384r1_sha384:rsa_pss_rsae_sha256:ed25519", false},
    };
    for (const auto& [schemes, is_proven] : cases) {
        // It ends after one client. An input that ended would end it at once. Its limit and the
        // client's only end a hang: under the sanitizers on a busy machine, a handshake that
        // signs through the key store can take many seconds. The last case's output goes first:
        // its ACCEPT line, with a port that nobody listens on any more, would be read if the new
        // server had not yet begun its own.
        folder.run(
            "rm -f in out; mkfifo in; timeout 120 openssl s_server -accept 127.0.0.1:0 -naccept 1 "
            "-tls1_3 -cert crt -key key -Verify 1 -CAfile clients.pem -client_sigalgs " +
            schemes + " <>in >out 2>&1 & echo $! >pid; until grep -q ACCEPT out; do :; done");
        // The server listens on port 0, which lets the host pick a free one; its ACCEPT line tells
        // which.
        TlsClient client{"mqtts://10.0.2.2:" + folder.run("sed -n 's/^ACCEPT .*://p' out")};
        mg_mgr manager;
        mg_mgr_init(&manager);
        ASSERT_TRUE(mg_connect(&manager, client.url.c_str(), TlsClient::on_event, &client));
        // The unsigned difference stays right even if the tick counter wraps during the handshake.
        for (const uint32_t begun = daxo_get_tick();
             !client.is_closed && daxo_get_tick() - begun < 120'000;) {
            mg_mgr_poll(&manager, 50);
        }
        mg_mgr_free(&manager);
        // A host call stops the device, and with it the traffic that would let the server end.
        EXPECT_TRUE(test::wait_until(
            [&] { return folder.run("kill -0 $(cat pid) 2>/dev/null || echo ended").size(); }));
        const std::string heard = folder.run("cat out");

        // The server's output decides, not the client's: in TLS 1.3 the client finishes its
        // handshake before the server has checked the client's proof.
        EXPECT_EQ(heard.find("\nhello\n") != heard.npos, is_proven) << schemes << ":\n" << heard;
        if (!is_proven) {
            EXPECT_THAT(heard, HasSubstr("alert handshake failure"));
            EXPECT_THAT(client.error, HasSubstr("TLS handshake: -0x6e00"));
        }
    }
}

TEST(Mongoose, TlsSetUpSaysWhatFailedAndKeepsNothing) {
    test::start_system();
    const test::HostFolder folder;
    folder.run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=a "
               "-keyout key -out crt 2>&1");
    test::write_file("/ext/crt", folder.run("cat crt"));
    test::write_file("/ext/key", folder.run("cat key"));
    test::write_file("/ext/crt.der", folder.run("openssl x509 -in crt -outform der"));
    test::write_file("/ext/key.der", folder.run("openssl pkey -in key -outform der"));
    // One byte more than the largest bundle that the store accepts above.
    test::write_file("/ext/huge", std::string(350001, 'x'));
    // The key store no longer answers, which the device-certificate case below needs for its
    // timeout. The custom certificates come from files.
    test::device().radio.key_store.fault = {.silent = true};
    count_roots();

    const auto custom = [](const char* certificate, const char* key) {
        return TlsClientCertInfo{TlsClientCertTypeCustom, {certificate, key}};
    };
    // A null error marks a set-up that must succeed, once with PEM files and once with DER. The
    // last two rows swap the files: a key in the certificate's place fails at the certificate,
    // while a certificate in the key's place gets past that step and fails at the key.
    const std::tuple<const char*, TlsClientCertInfo, const char*> cases[] = {
        {"https://a", custom("/ext/crt", "/ext/key"), nullptr},
        {"https://a", custom("/ext/crt.der", "/ext/key.der"), nullptr},
        {"https://:443", {TlsClientCertTypeNone}, "Failed to determine hostname"},
        {"https://a", {TlsClientCertTypeInvalid}, "Failed to load client certificates"},
        {"https://a", {TlsClientCertTypeDevice}, "certificate from hw crypto: timeout"},
        {"https://a", custom("/ext/none", "/ext/key"), "Failed to open file for reading: "},
        {"https://a", custom("/ext/crt", "/ext/huge"), "Failed to read file: "},
        {"https://a", custom("/ext/key", "/ext/key"), "Cert parse error -0x"},
        {"https://a", custom("/ext/crt", "/ext/crt"), "Key parse error -0x"},
    };
    for (const auto& [url, identity, error] : cases) {
        // The search starts here, so a message from an earlier case cannot satisfy this one.
        const size_t logged = test::console().size();
        mg_connection conn = {.is_client = true};
        const TlsConfig config = {identity};
        EXPECT_EQ(mongoose_tls_init(&conn, url, &config), !error);
        // A failed set-up must leave no TLS state on the connection.
        EXPECT_EQ(conn.tls != nullptr, !error);
        if (error) {
            const std::string_view wanted = error;
            EXPECT_TRUE(test::wait_until([&] {
                return test::console().find(wanted, logged) != std::string::npos;
            })) << wanted;
        }
        // No manager owns this connection, so its TLS state has to be freed by hand.
        mg_tls_free(&conn);
    }
}

TEST(Mongoose, ARepeatedLineIsLoggedOnceASecondWithHowManyWereLeftOut) {
    test::start_system();
    const auto log_twice = [](int round) {
        // The five texts differ in their try number and still count as one repeated line. Try 0 is
        // logged and the other four are left out.
        for (int i = 0; i < 5; ++i) MG_ERROR(("accept failed, round %d try %d", round, i));
        MG_ERROR(("elsewhere, round %d", round));
    };
    const size_t logged = test::console().size();
    log_twice(1);
    // Longer than the one-second limit, so round 2's try 0 is let through and reports the four
    // dropped in round 1. The "elsewhere" line lost none and carries no count.
    daxo_delay_ms(1100);
    log_twice(2);
    // Logged last, so the lines before it have been let through or left out by then.
    ASSERT_TRUE(test::wait_for_console("elsewhere, round 2\r\n"));
    const std::string lines = test::console().substr(logged);
    for (const char* expected : {"round 1 try 0\r\n", "elsewhere, round 1\r\n",
                                 "round 2 try 0 (4 more left out)\r\n", "elsewhere, round 2\r\n"}) {
        EXPECT_THAT(lines, HasSubstr(expected));
    }
    EXPECT_THAT(lines, testing::Not(HasSubstr("try 1")));
}

}  // namespace
