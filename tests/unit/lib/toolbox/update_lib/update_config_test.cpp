#include "lib/toolbox/update_lib/update_config.h"

#include <zlib.h>

#include <filesystem>
#include <random>

#include "lib/toolbox/tar_archive.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/json_files.h"
#include "tests/unit/harness/kernel.h"

namespace {

using test::write_file;

constexpr char kFolder[] = "/ext/update/staging";
constexpr char kManifest[] = "/ext/update/staging/update.json";
constexpr char kStage[] = "/ext/update/staging/stage.bin";

uint32_t crc_of(std::string_view bytes) {
    return crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
}

std::string manifest_text(uint32_t crc, std::string extra = "") {
    return "{\"version\": 1, \"target\": 22, \"updater_stage\": \"stage.bin\", "
           "\"updater_stage_crc32\": " +
           std::to_string(crc) + extra + "}";
}

using Manifest = daxo::Owned<UpdateManifest, updater_manifest_free>;

TEST(UpdateManifest, ReadsEachFieldAndMakesThePathsAbsolute) {
    const std::string text = R"({"version": 1, "target": 278, "updater_stage_crc32": 3735928559,
        "updater_stage": " /stage.bin/ ", "updater_resources": "res/resources.tgz",
        "updater_sil_fw": "", "updater_sil_radio_fw": 7, "updater_dfu": "firmware.bin",
        "update_name": "1.2.3", "security_flags": -4})";
    const Manifest manifest{updater_manifest_alloc()};
    ASSERT_TRUE(updater_manifest_init_from_memory(manifest, text.data(), text.size()));
    updater_manifest_prefix_paths(manifest, "/ext/update/staging/");

    EXPECT_EQ(updater_manifest_get_version(manifest), 1u);
    EXPECT_EQ(updater_manifest_get_target(manifest), 22);  // the low 8 bits of 278
    EXPECT_EQ(updater_manifest_get_updater_stage_crc32(manifest), 0xDEADBEEF);
    EXPECT_EQ(updater_manifest_get_security_flags(manifest), 0u);
    const std::pair<UpdateManifestPath, std::string_view> paths[] = {
        {UpdateManifestPathStage, "/ext/update/staging/stage.bin"},
        {UpdateManifestPathResources, "/ext/update/staging/res/resources.tgz"},
        {UpdateManifestPath917, ""},
        {UpdateManifestPath917Radio, ""},
        {UpdateManifestPathDfu, "/ext/update/staging/firmware.bin"},
    };
    for (const auto& [path, expected] : paths) {
        EXPECT_EQ(updater_manifest_get_path(manifest, path), expected) << int{path};
    }
    EXPECT_EQ(updater_manifest_get_path(manifest, UpdateManifestPath(5)), nullptr);
    EXPECT_STREQ(updater_manifest_get_update_name(manifest), "1.2.3");
}

TEST(UpdateManifest, OnlyTextThatIsNotJsonFails) {
    const Manifest manifest{updater_manifest_alloc()};
    const std::string array = "[1, 2]";
    EXPECT_TRUE(updater_manifest_init_from_memory(manifest, array.data(), array.size()));
    EXPECT_EQ(updater_manifest_get_version(manifest), 0u);
    const std::string broken = R"({"version": 1,)";
    EXPECT_FALSE(updater_manifest_init_from_memory(manifest, broken.data(), broken.size()));
}

TEST(UpdateManifest, DamagedTextGivesFieldsOrFalse) {
    const std::string text = manifest_text(7, R"(, "updater_dfu": "firmware.bin", "x": [1, {}])");
    const Manifest manifest{updater_manifest_alloc()};
    for (size_t size = 1; size <= text.size(); ++size) {
        const bool whole = updater_manifest_init_from_memory(manifest, text.data(), size);
        EXPECT_EQ(whole, size == text.size()) << size;
    }
    std::mt19937 random{3};
    for (int round = 0; round < 500; ++round) {
        std::string damaged = text;
        damaged[random() % damaged.size()] = static_cast<char>(random());
        if (updater_manifest_init_from_memory(manifest, damaged.data(), damaged.size())) {
            updater_manifest_prefix_paths(manifest, kFolder);
        }
    }
}

struct LoadCase {
    const char* name;
    std::string manifest;  ///< Nothing is written for an empty one.
    std::optional<std::string> stage;
    UpdateConfigValidation code;
    const char* log;
};

class UpdateConfigLoad : public testing::TestWithParam<LoadCase> {
protected:
    Storage* storage = test::start_storage();
};

TEST_P(UpdateConfigLoad, GivesTheCodeAndTheLogLine) {
    const LoadCase& row = GetParam();
    storage_simply_remove_recursive(storage, kFolder);
    storage_simply_mkpath(storage, kFolder);
    if (!row.manifest.empty()) write_file(kManifest, row.manifest);
    if (row.stage) write_file(kStage, *row.stage);

    UpdateConfig* config = update_config_alloc();
    EXPECT_EQ(update_config_load(config, kManifest), row.code);
    EXPECT_TRUE(test::wait_for_console(row.log)) << row.log;
    if (row.code == UpdateConfigValidationOK) {
        EXPECT_STREQ(
            updater_manifest_get_path(update_config_get_manifest(config), UpdateManifestPathStage),
            kStage);
    }
    update_config_free(config);
}

const std::string kStageBytes{"\x10\x00\x02\x20stage", 9};
const std::string kLargest(kUpdateStageMaxSize, 'S');

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateConfigLoad,
    testing::Values(
        LoadCase{"Good", manifest_text(crc_of(kStageBytes)), kStageBytes, UpdateConfigValidationOK,
                 "Updater stage from manifest: /ext/update/staging/stage.bin"},
        LoadCase{"LargestStage", manifest_text(crc_of(kLargest)), kLargest,
                 UpdateConfigValidationOK, "Updater stage from manifest"},
        LoadCase{"NoManifest", "", kStageBytes, UpdateConfigValidationManifestPathInvalid,
                 "Failed to open manifest '/ext/update/staging/update.json'"},
        LoadCase{"NotJson", "{\"version\": 1", kStageBytes, UpdateConfigValidationManifestInvalid,
                 "Failed to read manifest"},
        LoadCase{"TooLargeToRead", manifest_text(crc_of(kStageBytes)) + std::string(10241, ' '),
                 kStageBytes, UpdateConfigValidationManifestInvalid, "Failed to read manifest"},
        // The boot path reads no more than 2047 bytes.
        LoadCase{"TooLargeToBoot", manifest_text(crc_of(kStageBytes)) + std::string(2048, ' '),
                 kStageBytes, UpdateConfigValidationManifestInvalid, "more than the boot path"},
        LoadCase{"NoVersion", "{\"target\": 22}", kStageBytes,
                 UpdateConfigValidationOutdatedManifestVersion,
                 "Manifest version mismatch: expected 1, got 0"},
        LoadCase{"OtherTarget", "{\"version\": 1, \"target\": 21}", kStageBytes,
                 UpdateConfigValidationTargetMismatch,
                 "Target mismatch: manifest for '21', device is '22'"},
        LoadCase{"NoStagePath", "{\"version\": 1, \"target\": 22}", kStageBytes,
                 UpdateConfigValidationStageMissing, "Stage path is empty in manifest"},
        LoadCase{"NoStageFile", manifest_text(0), std::nullopt, UpdateConfigValidationStageMissing,
                 "Failed to open stage file /ext/update/staging/stage.bin"},
        LoadCase{"WrongCrc", manifest_text(crc_of(kStageBytes) ^ 1), kStageBytes,
                 UpdateConfigValidationStageIntegrityError, "CRC mismatch: expected"},
        // An empty stage has the CRC 0, and a longer one does not fit the RAM it is copied to.
        LoadCase{"EmptyStage", manifest_text(0), "", UpdateConfigValidationStageIntegrityError,
                 "has 0 bytes, outside 1 to 2097152"},
        LoadCase{"StageTooLarge", manifest_text(crc_of(kLargest + "S")), kLargest + "S",
                 UpdateConfigValidationStageIntegrityError, "has 2097153 bytes, outside"}),
    [](const auto& info) { return info.param.name; });

TEST(UpdateConfig, AcceptsTheRecoveryBundleOfTheFactoryImage) {
    test::start_storage();
    UpdateConfig* config = update_config_alloc();
    EXPECT_EQ(update_config_load(config, "/bkp/recovery/update.json"), UpdateConfigValidationOK);
    EXPECT_STREQ(
        updater_manifest_get_path(update_config_get_manifest(config), UpdateManifestPathResources),
        "/bkp/recovery/resources.tgz");
    update_config_free(config);
}

TEST(UpdateConfig, AcceptsWhatTheFirmwareUnpacksOfABundleThatTheToolMakes) {
    Storage* storage = test::start_storage();
    const std::string tool =
        "python3 " + std::filesystem::absolute("tools/update_bundle.py").string();
    for (const char* options : {"", "--plain"}) {
        const test::HostFolder folder;
        folder.run("mkdir ext && echo x > ext/file.txt");
        folder.run(tool + " bundle bundle.tar --resources ext " + options);
        write_file("/ext/update/bundle.tar", folder.run("cat bundle.tar"));

        storage_simply_remove_recursive(storage, kFolder);
        ASSERT_TRUE(storage_simply_mkpath(storage, kFolder));
        TarArchive* archive = tar_archive_alloc(storage);
        ASSERT_TRUE(tar_archive_open(archive, "/ext/update/bundle.tar", TarOpenModeReadAuto));
        EXPECT_TRUE(tar_archive_unpack_to(archive, kFolder, nullptr)) << options;
        tar_archive_free(archive);

        UpdateConfig* config = update_config_alloc();
        EXPECT_EQ(update_config_load(config, kManifest), UpdateConfigValidationOK) << options;
        update_config_free(config);
    }
}

TEST(UpdateConfig, EachCodeHasItsText) {
    EXPECT_STREQ(update_config_validation_get_error_str(UpdateConfigValidationOK), "OK");
    EXPECT_STREQ(update_config_validation_get_error_str(UpdateConfigValidationStageIntegrityError),
                 "Stage integrity error");
    EXPECT_STREQ(update_config_validation_get_error_str(UpdateConfigValidationUnspecifiedError),
                 "Unspecified error");
    EXPECT_STREQ(update_config_validation_get_error_str(UpdateConfigValidation(11)),
                 "Unknown error code");
}

TEST(UpdatePointer, PointsOnlyWhereTheBootPathCanFollow) {
    Storage* storage = test::start_storage();
    storage_backup_set_readonly(storage, false);
    const std::string longest = "/ext/" + std::string(120, 'm') + "/" + std::string(129, 'm');
    const std::string too_long = longest + "m";
    for (const std::string& path :
         {std::string{kManifest}, std::string{"/bkp/recovery.json"}, longest, too_long}) {
        write_file(path, "{}");
    }
    const std::pair<std::string, bool> cases[] = {
        {kManifest, true},
        {"/bkp/recovery.json", true},
        {longest, true},
        {too_long, false},
        {"/extra/update.json", false},  // the boot path would read "1:/ra/update.json"
        {"/data/update.json", false},
        {"/ext/update/missing.json", false},
    };
    for (const auto& [path, accepted] : cases) {
        write_file(kUpdatePointerPath, "before");
        EXPECT_EQ(update_config_write_pointer_file(storage, path.c_str()), accepted) << path;
        EXPECT_EQ(test::read_file(kUpdatePointerPath), accepted ? path : "before") << path;
    }
    daxo_record_close(RECORD_STORAGE);
}

}  // namespace
