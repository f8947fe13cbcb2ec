#include <gmock/gmock.h>

#include "applications/services/ca_storage/ca_storage.h"
#include "applications/services/network/network.h"
#include "sim/device.h"
#include "targets/k21/mongoose/mongoose_glue.h"
#include "targets/k21/mongoose/mongoose_tls.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

// Last: lwIP declares a `pollfd` of its own unless the simulator has brought the host's.
#include <mongoose.h>

namespace {

using testing::HasSubstr;

constexpr char kBundle[] = "/ext/apps_assets/shared/ca/cacert.pem";

size_t count_roots() {
    size_t count = 0;
    const daxo::Record<CaStorage> store{RECORD_CA_STORAGE};
    for (auto* root = ca_storage_get_cert_chain(store); root && root->version; root = root->next) {
        ++count;
    }
    return count;
}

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
    start_with_bundle_of(350001);
    EXPECT_EQ(count_roots(), 0u);
    EXPECT_TRUE(test::wait_for_console("CA bundle file size exceeds 350 KB"));
}

TEST(Mongoose, FileSystemAppendsListsAndMoves) {
    test::start_storage();
    const mg_fs& fs = *http_fs_get();
    ASSERT_TRUE(fs.mkd("/ext/a/b"));
    for (const char* piece : {"one", "two"}) {
        void* file = fs.op("/ext/a/f", MG_FS_WRITE);
        EXPECT_EQ(fs.wr(file, piece, 3), 3u);
        EXPECT_EQ(fs.op("/ext/a/f", MG_FS_WRITE), nullptr) << "must not wait for the first writer";
        fs.cl(file);
    }
    ASSERT_TRUE(fs.mv("/ext/a/f", "/ext/a/g"));

    size_t size = 0;
    EXPECT_EQ(fs.st("/ext/a/g", &size, nullptr), 3);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(fs.st("/ext/a", nullptr, nullptr), 7);
    EXPECT_EQ(fs.st("/ext/a/f", nullptr, nullptr), 0);
    EXPECT_EQ(fs.op("/ext/a", MG_FS_READ), nullptr);
    EXPECT_EQ(fs.op("/ext/a", MG_FS_READ | MG_FS_DIR), nullptr);
    EXPECT_TRUE(test::wait_for_console("TODO: fs_open MG_FS_DIR"));
    EXPECT_EQ(fs.op("/ext/a/g", MG_FS_READ | MG_FS_DIR), nullptr) << "the flag, not the path";

    char text[8] = {};
    void* file = fs.op("/ext/a/g", MG_FS_READ);
    fs.sk(file, 2);
    fs.rd(file, text, sizeof text);
    fs.cl(file);
    EXPECT_STREQ(text, "etwo");

    static std::vector<std::string> names;
    const auto collect = [](const char* name, void*) { names.push_back(name); };
    fs.ls("/ext/a", collect, nullptr);
    EXPECT_THAT(names, testing::UnorderedElementsAre("b", "g"));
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
    test::write_file("/ext/huge", std::string(350001, 'x'));
    test::device().radio.key_store.fault = {.silent = true};
    count_roots();

    const auto custom = [](const char* certificate, const char* key) {
        return TlsClientCertInfo{TlsClientCertTypeCustom, {certificate, key}};
    };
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
        const size_t logged = test::console().size();
        mg_connection conn = {.is_client = true};
        const TlsConfig config = {identity};
        EXPECT_EQ(mongoose_tls_init(&conn, url, &config), !error);
        EXPECT_EQ(conn.tls != nullptr, !error);
        daxo_delay_ms(20);
        if (error) {
            EXPECT_THAT(test::console().substr(logged), HasSubstr(error));
        }
        mg_tls_free(&conn);
    }
}

}  // namespace
