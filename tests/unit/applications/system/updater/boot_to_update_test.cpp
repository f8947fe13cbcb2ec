// The hand-over to the update stage, from the reset in update mode to the normal boot after it.
#include "applications/system/updater/boot/boot_to_update.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "lib/daxo/core/startup.h"
#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal.h"
#include "tests/unit/harness/host_folder.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

namespace {

namespace fs = std::filesystem;

constexpr char kFolder[] = "/ext/update/staging";
constexpr char kPointer[] = "/ext/.sys_update.txt";
constexpr char kSession[] = "/ext/.update_session.json";
constexpr char kAllParts[] =
    R"({"do_update_u5_firmware": true, "do_update_917_firmware": true,
        "do_update_917_radio_stack": true, "do_update_resources": true})";

/// Puts an unpacked bundle that the bundle tool makes into the staging folder, with a session
/// that names every part and a pointer to its manifest, as an armed update leaves them. `options`
/// go to the tool's "bundle" command, after the tool has run with `before`. The files go to the
/// card's image, or through the storage service when `put` says so.
void stage_bundle(const std::string& options = "", const std::string& before = "",
                  void (*put)(const std::string&, std::string_view) = test::put_on_image) {
    const std::string tool = "python3 " + fs::absolute("tools/update_bundle.py").string();
    const test::HostFolder folder;
    folder.run("mkdir resources && echo 'hello from the update' > resources/greeting.txt");
    folder.run(tool + " rps radio_stack.rps --version 91b.2.4.0.1.0.9");
    folder.write("firmware.bin", "new firmware");
    if (!before.empty()) folder.run(tool + " " + before);
    folder.run(tool +
               " bundle staging --unpacked --name 1.2.3 --resources resources"
               " --firmware firmware.bin --coprocessor radio_stack.rps"
               " --radio-stack radio_stack.rps " +
               options);
    for (const auto& entry : fs::directory_iterator(folder.path() / "staging")) {
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string content{std::istreambuf_iterator<char>(file), {}};
        put(std::string(kFolder) + "/" + entry.path().filename().string(), content);
    }
    put(kSession, kAllParts);
    put(kPointer, std::string(kFolder) + "/update.json");
}

/// Resets in update mode and boots on until "Startup complete", then dies telling the resets
/// since, how often the stand-in stage ran and what the co-processor reports. For EXPECT_DEATH.
void boot_through_the_hand_over() {
    test::set_reset_entry([] {
        test::set_reset_entry([] {
            test::device().machine.console.listen([](std::string_view) {
                if (!test::console().ends_with("Startup complete\r\n")) return;
                sim::Device& device = test::device();
                fprintf(
                    stderr, "resets %u, stage runs %u, radio stack '%s'\n", device.machine.resets(),
                    device.update_stage.report()["runs"].asUInt(),
                    device.radio.firmware.installed()["radio_stack"]["version"].asString().c_str());
                _exit(1);
            });
            firmware_main();
        });
        firmware_main();
    });
    daxo_hal_nvm_set_boot_mode(DaxoHalNvmBootModeUpdate);
    daxo_hal_power_reset();
}

TEST(BootToUpdate, StandInStageAppliesWhatTheSessionNames) {
    stage_bundle();
    EXPECT_DEATH(boot_through_the_hand_over(),
                 "left for the image at 0x20000000.*the update stage ran: "
                 R"(\{"applied":\{"coprocessor_firmware":\{.*"firmware":\{"path":"/ext/update/)"
                 R"(staging/firmware.bin",.*"radio_stack":\{.*"version":"91b.2.4.0.1.0.9"\},)"
                 R"("resources":\{"files":\["/ext/greeting.txt"\].*"update_name":"1.2.3"\})"
                 ".*Boot mode 0.*Startup complete.*resets 2, stage runs 1, radio stack "
                 "'91b.2.4.0.1.0.9'");
}

TEST(BootToUpdate, FindsWhatTheFirmwareWroteJustBefore) {
    test::start_storage();
    stage_bundle("", "", [](const std::string& path, std::string_view content) {
        test::write_file(path, content);
    });
    EXPECT_DEATH(boot_through_the_hand_over(),
                 "the update stage ran: .*Startup complete.*resets 2, stage runs 1, radio stack "
                 "'91b.2.4.0.1.0.9'");
}

TEST(BootToUpdate, FollowsAPointerOf255Bytes) {
    stage_bundle();
    const std::string pointer = std::string(kFolder) + std::string(225, '/') + "update.json";
    ASSERT_EQ(pointer.size(), 255u);
    test::put_on_image(kPointer, pointer);
    EXPECT_DEATH(boot_through_the_hand_over(),
                 "the update stage ran: .*Startup complete.*resets 2, stage runs 1");
}

/// Each of these fails the hand-over, which then costs one extra reset before a normal boot.
struct Refusal {
    const char* name;
    void (*spoil)();
    const char* said = "";  ///< before the normal boot; the boot path itself says nothing
};

class BootToUpdateRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(BootToUpdateRefuses, AndBootsNormallyAfterOneMoreReset) {
    GetParam().spoil();
    EXPECT_DEATH(boot_through_the_hand_over(),
                 std::string(GetParam().said) +
                     "Boot mode 0.*Startup complete.*resets 2, stage runs 0, radio stack ''");
}

void flip_a_stage_bit() {
    stage_bundle();
    std::string stage = test::get_from_image(std::string(kFolder) + "/stage.bin");
    stage[20] ^= 0x04;
    test::put_on_image(std::string(kFolder) + "/stage.bin", stage);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BootToUpdateRefuses,
    testing::Values(Refusal{"NoPointer", [] {}},
                    Refusal{"PointerOf256Bytes",
                            [] {
                                stage_bundle();
                                test::put_on_image(kPointer, std::string(kFolder) + "/" +
                                                                 std::string(225, '/') +
                                                                 "update.json");
                            }},
                    Refusal{"PointerToNothing",
                            [] {
                                stage_bundle();
                                test::put_on_image(kPointer, "/ext/update/elsewhere/update.json");
                            }},
                    Refusal{"StageBitFlipped", flip_a_stage_bit},
                    Refusal{"ManifestOf2048Bytes",
                            [] {
                                stage_bundle();
                                const std::string path = std::string(kFolder) + "/update.json";
                                std::string manifest = test::get_from_image(path);
                                manifest.resize(2048, ' ');
                                test::put_on_image(path, manifest);
                            }},
                    Refusal{
                        "StageOver2MiB",
                        [] { stage_bundle("--stage big.bin", "stage big.bin --size 2097153"); }}),
    [](const auto& info) { return info.param.name; });

/// A power cut at any moment of the hand-over before the jump loses the update mode with the rest
/// of the backup domain, and arming the update again then works.
class BootToUpdateCutOff : public testing::TestWithParam<int> {};

int cut_after_ms;

/// Each start after the case's first reset: the hand-over that the cut ends, the check and the
/// second arming, the hand-over to the stage, and the normal boot after it.
void start_after_a_cut() {
    static int start = 0;
    static sim::Timer cut{test::device().machine.clock, [] { test::device().machine.cut_power(); }};
    sim::Device& device = test::device();
    test::set_reset_entry(start_after_a_cut);
    switch (++start) {
    case 1: cut.start(std::chrono::milliseconds(cut_after_ms)); break;
    case 2:
        daxo_init();
        daxo_hal_init_early();
        fprintf(stderr, "after the cut: boot mode %d, stage runs %u\n",
                daxo_hal_nvm_get_boot_mode(), device.update_stage.report()["runs"].asUInt());
        daxo_hal_nvm_set_boot_mode(DaxoHalNvmBootModeUpdate);
        daxo_hal_power_reset();
    case 4:
        fprintf(stderr, "then: stage runs %u\n", device.update_stage.report()["runs"].asUInt());
        _exit(1);
    }
    firmware_main();
}

TEST_P(BootToUpdateCutOff, BootsNormallyAndTheNextHandOverWorks) {
    stage_bundle();
    cut_after_ms = GetParam();
    test::set_reset_entry(start_after_a_cut);
    daxo_hal_nvm_set_boot_mode(DaxoHalNvmBootModeUpdate);
    EXPECT_DEATH(daxo_hal_power_reset(),
                 "after the cut: boot mode 0, stage runs 0.*the update stage ran: "
                 R"(\{"applied".*then: stage runs 1)");
}

INSTANTIATE_TEST_SUITE_P(Moments, BootToUpdateCutOff, testing::Values(100, 220, 300, 360));

}  // namespace
