#include <gmock/gmock.h>

#include <random>

#include "applications/system/updater/directory.h"
#include "applications/system/updater/rps_version.h"
#include "applications/system/updater/session_config.h"
#include "applications/system/updater/updater.h"
#include "lib/toolbox/update_lib/update_config.h"
#include "lib/toolbox/update_lib/update_manifest.h"
#include "targets/k21/daxo_hal/daxo_hal_version.h"
#include "tests/unit/applications/system/updater/bundles.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

namespace {

/// `text` with a few bytes changed, cut short or doubled, the same for the same seed.
std::string mutated(const std::string& text, unsigned seed) {
    std::mt19937 random{seed};
    std::string out = text;
    switch (random() % 4) {
    case 0: out.resize(random() % (out.size() + 1)); break;
    case 1:
        for (int i = 0; i < 4 && !out.empty(); ++i) out[random() % out.size()] = char(random());
        break;
    case 2: out += out; break;
    case 3: out = test::random_bytes(random() % 600, seed); break;
    }
    return out;
}

Updater* open_updater() {
    auto* updater = static_cast<Updater*>(daxo_record_open(RECORD_UPDATER));
    EXPECT_TRUE(
        test::wait_until([&] { return updater_get_allowance_status(updater) == UpdaterStatusOk; }));
    return updater;
}

std::string sound_directory() {
    const std::string k = "k" + std::to_string(daxo_hal_version_get_hw_target());
    return R"({"channels":[{"id":"release","versions":[{"version":"2.0","changelog":"c",)"
           R"("files":[{"target":")" +
           k + R"(","type":"update_tgz","url":"http://127.0.0.1/b.tar","sha256":")" +
           std::string(64, 'a') + R"("}]}]}]})";
}

TEST(UpdaterRobustness, MalformedFilesOfEveryFormatAreRefusedQuietly) {
    test::start_system();
    const std::string directory = sound_directory();
    const std::string manifest = R"({"version":1,"target":22,"updater_stage":"s.bin",)"
                                 R"("updater_stage_crc32":5,"updater_dfu":"f.bin"})";
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    for (unsigned seed = 1; seed <= 60; ++seed) {
        test::write_file("/ext/fuzz/directory.json", mutated(directory, seed));
        const daxo::String version;
        UpdateMetadata metadata{.version = version};
        update_parser_metadata_parse("/ext/fuzz/directory.json", "release", &metadata);

        const std::string text = mutated(manifest, seed);
        UpdateManifest* parsed = updater_manifest_alloc();
        if (!text.empty()) updater_manifest_init_from_memory(parsed, text.data(), text.size());
        updater_manifest_free(parsed);
        test::write_file("/ext/fuzz/update.json", text);
        test::write_file("/ext/fuzz/s.bin", mutated("stage", seed));
        UpdateConfig* config = update_config_alloc();
        update_config_load(config, "/ext/fuzz/update.json");
        update_config_free(config);

        test::write_file("/ext/fuzz/radio.rps", test::random_bytes(seed % 70, seed));
        updater_nwp_session_is_current_version("/ext/fuzz/radio.rps");
        test::write_file(kUpdaterSessionConfigPath,
                         mutated(R"({"do_update_resources":true})", seed));
        const UpdaterSessionConfig session{true, false, true, false};
        EXPECT_TRUE(updater_session_config_save(&session));
    }
    // Past the size that a directory may have, whatever it holds.
    test::write_file("/ext/fuzz/directory.json", test::random_bytes(600 * 1024));
    const daxo::String version;
    UpdateMetadata metadata{.version = version};
    EXPECT_FALSE(update_parser_metadata_parse("/ext/fuzz/directory.json", "release", &metadata));
}

/// 50 checks and 50 failed installs, after ten rounds that load what lives for ever, such as the
/// fonts of the screens. What the measured rounds made must all come back; one more round replaces
/// what the last of them keeps until the next, such as the result of a check.
TEST(UpdaterRobustness, ChecksAndFailedInstallsGiveBackTheirHeap) {
    test::allow_device_time(30min);
    test::start_system();
    Updater* updater = open_updater();
    const test::Bundle bundle = test::make_bundle();
    test::serve_on_device("directory.json", sound_directory());
    UpdaterSettings settings;
    updater_get_settings(updater, &settings);
    snprintf(settings.check_url, sizeof settings.check_url, "http://127.0.0.1/directory.json");
    ASSERT_TRUE(updater_set_settings(updater, &settings));

    constexpr unsigned kWarmUpRounds = 10;
    constexpr unsigned kMeasuredRounds = 50;
    for (unsigned round = 0; round < kWarmUpRounds + kMeasuredRounds + 1; ++round) {
        if (round == kWarmUpRounds) memmgr_heap_span_begin();
        if (round == kWarmUpRounds + kMeasuredRounds) memmgr_heap_span_end();
        ASSERT_TRUE(
            test::wait_until([&] { return updater_check_for_update(updater) == UpdaterStatusOk; }));
        test::serve_on_device("bundle.tar", mutated(bundle.bytes, round + 1));
        ASSERT_EQ(updater_session_start(updater), UpdaterStatusOk);
        const std::string url = "http://127.0.0.1/bundle.tar";
        UpdaterStatus status = updater_download(updater, url.c_str(), nullptr, true);
        if (status == UpdaterStatusOk)
            status = updater_unpack(updater, nullptr, nullptr, nullptr, true);
        if (status == UpdaterStatusOk)
            status = updater_installation_prepare(updater, nullptr, true);
        updater_session_stop(updater);
        ASSERT_TRUE(test::wait_until([&] {
            const auto check =
                daxo::read_state<UpdaterCheckState>(updater_get_check_state(updater));
            const auto update =
                daxo::read_state<UpdaterUpdateState>(updater_get_update_state(updater));
            return check.event == UpdaterCheckEventStop &&
                   update.event == UpdaterUpdateEventSessionStop;
        }));
        // Let the screens of a failure close.
        ASSERT_FALSE(test::wait_until([] { return false; }, 5s));
    }
    EXPECT_TRUE(test::span_given_back());
}

}  // namespace
