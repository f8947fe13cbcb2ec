#include "applications/system/updater/updater.h"

#include <cJSON.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>

#include "applications/system/updater/directory.h"
#include "applications/system/updater/service.h"
#include "applications/system/updater/session_config.h"
#include "lib/toolbox/json.h"
#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"
#include "targets/k21/daxo_hal/daxo_hal_version.h"
#include "tests/unit/applications/system/updater/bundles.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

namespace {

using testing::ElementsAre;

/// Once the battery's charge is known, which allows updates on a fresh device.
Updater* open_updater() {
    auto* updater = static_cast<Updater*>(daxo_record_open(RECORD_UPDATER));
    EXPECT_TRUE(
        test::wait_until([&] { return updater_get_allowance_status(updater) == UpdaterStatusOk; }));
    return updater;
}

std::string target() {
    return "k" + std::to_string(daxo_hal_version_get_hw_target());
}

constexpr char kSha[] = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

/// A version of the channel "release" with one file.
std::string version_entry(const std::string& version, const std::string& file_target,
                          const std::string& type = "update_tgz", const std::string& sha = kSha) {
    return R"({"version":")" + version + R"(","changelog":"notes of )" + version +
           R"(","files":[{"target":")" + file_target + R"(","type":")" + type +
           R"(","url":"http://example.com/)" + version + R"(.tar","sha256":")" + sha + "\"}]}";
}

/// The entry with another URL.
std::string with_url(std::string entry, const std::string& url) {
    const size_t at = entry.find("http://");
    return entry.replace(at, entry.find('"', at) - at, url);
}

std::string directory_of(const std::string& versions, const std::string& channel = "release") {
    return R"({"channels":[{"id":"beta","versions":[)" + version_entry("9.9", target()) +
           R"(]},{"id":")" + channel + R"(","versions":[)" + versions + "]}]}";
}

/// The version that the parser finds in `directory`, or "" for none.
std::string parse(const std::string& directory) {
    test::write_file("/ext/d.json", directory);
    const daxo::String version;
    const daxo::String url;
    UpdateMetadata metadata{.url = url, .version = version};
    if (!update_parser_metadata_parse("/ext/d.json", "release", &metadata)) return "";
    return version.view() == "" ? "?" : std::string{version.view()};
}

TEST(UpdaterDirectory, FindsTheLastMatchingVersionOfTheFirstChannelOfThatName) {
    test::start_system();
    const std::string k = target();
    const struct {
        const char* name;
        std::string directory;
        std::string version;
    } cases[] = {
        {"one version", directory_of(version_entry("1.0", k)), "1.0"},
        {"the later of two", directory_of(version_entry("1.0", k) + "," + version_entry("0.5", k)),
         "0.5"},
        {"not JSON", directory_of(version_entry("1.0", k)).substr(0, 60), ""},
        {"another target", directory_of(version_entry("1.0", "k999")), ""},
        {"a signed bundle on an unsigned device",
         directory_of(version_entry("1.0", k, "update_signed_tgz")), ""},
        {"an empty digest", directory_of(version_entry("1.0", k, "update_tgz", "")), ""},
        {"an upper-case digest",
         directory_of(version_entry("1.0", k, "update_tgz", std::string(64, 'A'))), "1.0"},
        {"a digest with a letter beyond f",
         directory_of(version_entry("1.0", k, "update_tgz", std::string(63, 'A') + "G")), ""},
        {"a digest one digit short",
         directory_of(version_entry("1.0", k, "update_tgz", std::string(63, 'a'))), ""},
        {"a later file without a URL is skipped",
         directory_of(version_entry("1.0", k) + "," + with_url(version_entry("2.0", k), "")),
         "1.0"},
        {"a URL that a NUL ends at once",
         directory_of(with_url(version_entry("1.0", k), R"(\u0000http://example.com/)")), ""},
        {"a bad entry is skipped",
         directory_of(version_entry("1.0", k) + R"(,{"version":"2.0","files":[]},7)"), "1.0"},
        {"no channel", R"({"channels":[]})", ""},
        {"a file with a member that the parser skips",
         directory_of(
             version_entry("1.0", k, "update_tgz", kSha + std::string{R"(","x":0,"y":")"})),
         "1.0"},
        {"a file with a member nested one level deeper than a directory goes",
         directory_of(
             version_entry("1.0", k, "update_tgz", kSha + std::string{R"(","x":[0],"y":")"})),
         ""},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(parse(each.directory), each.version) << each.name;
    }
    const std::string twice = R"({"channels":[{"id":"release","versions":[)" +
                              version_entry("1.0", k) + R"(]},{"id":"release","versions":[)" +
                              version_entry("2.0", k) + "]}]}";
    EXPECT_EQ(parse(twice), "1.0");
}

TEST(UpdaterDirectory, RefusesADirectoryLargerThan128KiB) {
    test::start_system();
    const std::string entry = version_entry("1.0", target());
    const std::string padding(128 * 1024, ' ');
    const std::string directory = directory_of(entry);
    EXPECT_EQ(parse(directory + padding.substr(0, 128 * 1024 - directory.size())), "1.0");
    EXPECT_EQ(parse(directory + padding.substr(0, 128 * 1024 + 1 - directory.size())), "");
}

TEST(UpdaterDirectory, ASignedCoprocessorLooksOnlyForSignedBundles) {
    for (auto& [key, value] : test::device().radio.info.items) {
        if (key == "sl_m4_signature") value = "true";
    }
    test::start_system();
    EXPECT_TRUE(test::wait_for_console("Data ready"));
    const std::string k = target();
    EXPECT_EQ(parse(directory_of(version_entry("1.0", k, "update_signed_tgz") + "," +
                                 version_entry("2.0", k))),
              "1.0");
}

TEST(UpdaterAllowance, NeedsFortyPercentUnlessOnABench) {
    const struct {
        uint8_t charge;
        bool is_debug;
        bool has_usb;
        UpdaterStatus status;
    } cases[] = {
        {39, false, true, UpdaterStatusBatteryLow}, {40, false, false, UpdaterStatusOk},
        {10, true, true, UpdaterStatusOk},          {10, true, false, UpdaterStatusBatteryLow},
        {10, false, true, UpdaterStatusBatteryLow},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(updater_allowance_of(each.charge, each.is_debug, each.has_usb), each.status)
            << int{each.charge} << each.is_debug << each.has_usb;
    }
}

/// The events of the progress state, without progress and detail.
struct Steps {
    explicit Steps(Updater* updater)
        : subscription(updater_get_update_state(updater),
                       {[](const UpdaterUpdateState& state, void* self) {
                            static_cast<Steps*>(self)->add(state);
                        },
                        this}) {}

    void add(const UpdaterUpdateState& state) {
        if (state.event == UpdaterUpdateEventActionProgress ||
            state.event == UpdaterUpdateEventDetailChange ||
            state.event == UpdaterUpdateEventNone) {
            return;
        }
        constexpr const char* kEvents[] = {"start", "stop", "begin", "done"};
        std::string text = kEvents[state.event];
        if (state.event >= UpdaterUpdateEventActionBegin) {
            text += " " + std::to_string(state.action) + " " + std::to_string(state.status);
        }
        seen.push_back(text);
    }

    std::vector<std::string> seen;
    daxo::Subscription<UpdaterUpdateState> subscription;
};

TEST(UpdaterService, InstallsFromAUrlAndRebootsIntoTheUpdate) {
    test::start_system();
    const test::Bundle bundle = test::make_bundle(
        R"({"updater_sil_radio_fw":"radio.rps","updater_sil_fw":"app.rps"})",
        R"({"radio.rps":")" + test::radio_image_hex() + R"(","app.rps":"00"})", "gz");
    const std::string url = test::serve_on_device("bundle.tar", bundle.bytes);
    Updater* updater = open_updater();
    auto* steps = new Steps{updater};

    ASSERT_EQ(updater_session_start(updater), UpdaterStatusOk);
    EXPECT_EQ(updater_session_start(updater), UpdaterStatusVesk);
    updater_install_from_url(updater, url.c_str(), bundle.sha256.c_str());
    // The steps seen before the reboot, which drops the case's stack.
    static std::vector<std::string>* seen = &steps->seen;
    test::after_reset([] {
        EXPECT_THAT(*seen,
                    ElementsAre("start", "begin 0 2", "done 0 0", "begin 1 2", "done 1 0",
                                "begin 2 2", "done 2 0", "begin 3 2", "done 3 0", "begin 4 2"));
        EXPECT_EQ(daxo_hal_nvm_get_boot_mode(), DaxoHalNvmBootModeUpdate);
        EXPECT_EQ(test::get_from_image("/ext/.sys_update.txt"), kUpdaterManifestPath);
        const JsonDocument session = json_parse(test::get_from_image(kUpdaterSessionConfigPath), 1);
        const auto flag = [&](const char* key) {
            return cJSON_IsTrue(cJSON_GetObjectItem(session, key));
        };
        EXPECT_TRUE(flag("do_update_u5_firmware"));
        EXPECT_TRUE(flag("do_update_917_firmware"));
        EXPECT_FALSE(flag("do_update_917_radio_stack")) << "it runs that version already";
        EXPECT_FALSE(flag("do_update_resources"));
    });
    EXPECT_TRUE(test::wait_until([] { return false; }, 60s)) << "no reboot";
}

/// The digest that the install is given for its bundle.
enum class Digest { Right, Wrong, UpperCase };

struct FailureCase {
    const char* name;
    std::string manifest;
    std::string extra_files;
    Digest digest;
    UpdaterStatus status;
};

/// The steps of an install, each waited for, up to the first that fails.
UpdaterStatus install_steps(Updater* updater, const FailureCase& each) {
    const test::Bundle bundle = test::make_bundle(each.manifest, each.extra_files);
    const std::string url = test::serve_on_device("bundle.tar", bundle.bytes);
    std::string sha = each.digest == Digest::Wrong ? std::string(64, '0') : bundle.sha256;
    if (each.digest == Digest::UpperCase) std::ranges::transform(sha, sha.begin(), toupper);
    UpdaterStatus status = updater_download(updater, url.c_str(), nullptr, true);
    if (status == UpdaterStatusOk)
        status = updater_verify_bundle_sha(updater, nullptr, sha.c_str(), true);
    if (status == UpdaterStatusOk)
        status = updater_unpack(updater, nullptr, nullptr, nullptr, true);
    if (status == UpdaterStatusOk) status = updater_installation_prepare(updater, nullptr, true);
    return status;
}

TEST(UpdaterService, EachFailedStepEndsWithItsStatusAndArmsNothing) {
    test::start_system();
    Updater* updater = open_updater();
    const std::string other_target = std::to_string(daxo_hal_version_get_hw_target() + 1);
    const FailureCase cases[] = {
        {"wrong digest", "{}", "{}", Digest::Wrong, UpdaterStatusShaMismatch},
        {"an entry above staging", "{}", R"({"../../evil.txt":"41"})", Digest::Right,
         UpdaterStatusUnpackArchiveUnpackFailure},
        {"version 0", R"({"version":0})", "{}", Digest::Right,
         UpdaterStatusInstallationPrepareManifestInvalid},
        {"another target", R"({"target":)" + other_target + "}", "{}", Digest::Right,
         UpdaterStatusInstallationPrepareManifestInvalid},
        {"a wrong stage CRC", R"({"updater_stage_crc32":1})", "{}", Digest::Right,
         UpdaterStatusInstallationPrepareManifestInvalid},
        {"a manifest of 2048 bytes", R"({"update_name":")" + std::string(1900, 'n') + "\"}", "{}",
         Digest::Right, UpdaterStatusInstallationPrepareManifestInvalid},
        {"other security flags", R"({"security_flags":2})", "{}", Digest::Right,
         UpdaterStatusInstallationPrepareSecurityMismatch},
        {"flags above the four that count", R"({"security_flags":16})", "{}", Digest::Right,
         UpdaterStatusOk},
        {"an upper-case digest", "{}", "{}", Digest::UpperCase, UpdaterStatusOk},
        {"resources that it lacks", R"({"updater_resources":"resources.tgz"})", "{}", Digest::Right,
         UpdaterStatusInstallationPrepareManifestInvalid},
        {"a main image that it lacks", R"({"updater_dfu":"other.bin"})", "{}", Digest::Right,
         UpdaterStatusInstallationPrepareManifestInvalid},
        {"an application that it lacks", R"({"updater_sil_fw":"app.rps"})", "{}", Digest::Right,
         UpdaterStatusInstallationPrepareManifestInvalid},
        {"a radio stack that it lacks", R"({"updater_sil_radio_fw":"radio.rps"})", "{}",
         Digest::Right, UpdaterStatusInstallationPrepareManifestInvalid},
        {"a folder where a part belongs", R"({"updater_sil_fw":"app.rps"})",
         R"({"app.rps/inner":"41"})", Digest::Right,
         UpdaterStatusInstallationPrepareManifestInvalid},
    };
    EXPECT_TRUE(test::wait_for_console("Data ready"));
    for (const FailureCase& each : cases) {
        SCOPED_TRACE(each.name);
        test::write_file("/ext/.sys_update.txt", "old");
        ASSERT_EQ(updater_session_start(updater), UpdaterStatusOk);
        EXPECT_EQ(install_steps(updater, each), each.status);
        updater_session_stop(updater);
        const bool is_armed = each.status == UpdaterStatusOk;
        EXPECT_EQ(test::read_file("/ext/.sys_update.txt"), is_armed ? kUpdaterManifestPath : "old");
        test::write_file(kUpdaterSessionConfigPath, "{}");
    }
    EXPECT_FALSE(test::read_file("/ext/update/evil.txt"));
    EXPECT_FALSE(test::read_file("/ext/evil.txt"));
    EXPECT_EQ(daxo_hal_nvm_get_boot_mode(), DaxoHalNvmBootModeNormal);
}

TEST(UpdaterService, RemovesWhatStandsWhereItsFilesAndFoldersBelong) {
    test::start_system();
    Updater* updater = open_updater();
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    const std::string url = test::serve_on_device("bundle.tar", test::make_bundle().bytes);
    for (const char* obstacle :
         {"/ext/update", "/ext/update/staging", "/ext/update/bundle.tar/inside",
          "/ext/.sys_update.txt/inside", "/ext/.update_session.json/inside",
          "/ext/.update_result.json/inside"}) {
        SCOPED_TRACE(obstacle);
        for (const char* path : {"/ext/update", "/ext/.sys_update.txt", "/ext/.update_session.json",
                                 "/ext/.update_result.json"}) {
            storage_simply_remove_recursive(storage, path);
        }
        test::write_file(obstacle, "in the way");
        ASSERT_EQ(updater_session_start(updater), UpdaterStatusOk);
        EXPECT_EQ(updater_download(updater, url.c_str(), nullptr, true), UpdaterStatusOk);
        EXPECT_EQ(updater_unpack(updater, nullptr, nullptr, nullptr, true), UpdaterStatusOk);
        EXPECT_EQ(updater_installation_prepare(updater, nullptr, true), UpdaterStatusOk);
        updater_session_stop(updater);
        EXPECT_EQ(test::read_file("/ext/.sys_update.txt"), kUpdaterManifestPath);
    }
}

/// The progress state at the start of a device whose last update stage left `result`.
UpdaterUpdateState state_after_stage(const char* result) {
    test::put_on_image("/ext/.update_result.json", result);
    test::start_system();
    auto* updater = static_cast<Updater*>(daxo_record_open(RECORD_UPDATER));
    return daxo::read_state<UpdaterUpdateState>(updater_get_update_state(updater));
}

TEST(UpdaterService, StartsWithTheFailureOfAStageThatCouldNotApplyItsUpdate) {
    const UpdaterUpdateState state =
        state_after_stage(R"({"errors":["cannot read /ext/update/staging/radio.rps","more"]})");
    EXPECT_EQ(state.event, UpdaterUpdateEventActionDone);
    EXPECT_EQ(state.action, UpdaterUpdateActionInstallationApply);
    EXPECT_EQ(state.status, UpdaterStatusUnknownFailure);
    EXPECT_STREQ(state.detail, "Update not applied: cannot read /ext/update/staging/radio.rps");
}

TEST(UpdaterService, StartsAsEverAfterAStageThatAppliedAll) {
    const UpdaterUpdateState state =
        state_after_stage(R"({"manifest":"/ext/update/staging/update.json","errors":[]})");
    EXPECT_EQ(state.event, UpdaterUpdateEventNone);
    EXPECT_EQ(state.status, UpdaterStatusOk);
}

TEST(UpdaterService, TakesAnUnreadableStageResultForAFailure) {
    const UpdaterUpdateState state = state_after_stage("{\"errors\":");
    EXPECT_EQ(state.status, UpdaterStatusUnknownFailure);
    EXPECT_STREQ(state.detail, "Update not applied: unreadable result");
}

TEST(UpdaterService, AnAbortEndsTheDownloadWithItsStatus) {
    test::start_system();
    Updater* updater = open_updater();
    const std::string url = test::serve_on_device("big.tar", test::random_bytes(4 * 1024 * 1024));
    auto* steps = new Steps{updater};
    ASSERT_EQ(updater_session_start(updater), UpdaterStatusOk);
    updater_install_from_url(updater, url.c_str(), nullptr);
    ASSERT_TRUE(test::wait_until([&] {
        return daxo::read_state<UpdaterUpdateState>(updater_get_update_state(updater)).event ==
               UpdaterUpdateEventActionProgress;
    }));
    updater_abort_download(updater);
    ASSERT_TRUE(test::wait_until([&] { return steps->seen.size() >= 4; }));
    EXPECT_THAT(steps->seen, ElementsAre("start", "begin 0 2", "done 0 4", "stop"));
    EXPECT_EQ(updater_session_start(updater), UpdaterStatusOk) << "the session has ended";
    EXPECT_FALSE(test::read_file(kUpdaterBundlePath));
}

}  // namespace
