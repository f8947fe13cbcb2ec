#include "applications/services/matter/matter.h"

#include <gmock/gmock.h>

#include "sim/device.h"
#include "sim/radio/matter_codes.h"
#include "targets/k21/daxo_hal/daxo_hal_version.h"
#include "tests/unit/harness/terminal.h"
#include "tests/unit/harness/volumes.h"

namespace {

using testing::HasSubstr;

constexpr char kSelection[] = "/ext/apps_data/matter/cd_selection.txt";
constexpr uint8_t kChannel = 8;

sim::MatterChannel& radio() {
    return test::device().radio.matter;
}

MatterSwitchState switch_of(Matter* matter) {
    return daxo::read_state<MatterSwitchState>(matter_get_switch_state(matter));
}

void put_cd(const std::string& kind, const std::string& content) {
    test::put_on_image("/ext/apps_assets/matter/cd-" + kind + ".der", content);
}

Matter* start() {
    test::start_system();
    Matter* matter = daxo::Record<Matter>{RECORD_MATTER};
    // Served after the start, which has sent the co-processor its setup if there is one.
    MatterCommissionedFabrics after_init;
    matter_get_commissioned_fabrics(matter, &after_init);
    // A co-processor that was set up reports its switch first.
    if (radio().setup()) {
        EXPECT_TRUE(
            test::wait_until([&] { return switch_of(matter) != MatterSwitchStateUnknown; }));
    }
    return matter;
}

void send_record(uint8_t type, uint8_t value, size_t size = 538) {
    sim::Record record = {type, 0, value};
    record.resize(size);
    test::device().radio.link.send({kChannel, record});
}

struct Choice {
    const char* selection;
    std::vector<std::string> files;
    MatterCertificationConfig config;
};

class MatterCertification : public testing::TestWithParam<Choice> {};

TEST_P(MatterCertification, IsTheFirstThatExistsFromTheWantedOneOn) {
    const auto& [selection, files, expected] = GetParam();
    test::put_on_image(kSelection, selection);
    for (const char* kind : {"production", "dev", "certification"}) put_cd(kind, "");
    for (const std::string& kind : files) put_cd(kind, std::string(600, kind[0]));
    MatterCertificationConfig config;
    matter_get_certification_config(start(), &config);
    EXPECT_EQ(config.wanted, expected.wanted);
    EXPECT_EQ(config.actual, expected.actual);

    ASSERT_EQ(radio().setup().has_value(), expected.actual != MatterCertificationTypeMax);
    if (!radio().setup()) return;
    EXPECT_EQ(radio().setup()->declaration, std::string(511, "pdc"[expected.actual]));
    EXPECT_EQ(radio().setup()->hardware_code, daxo_hal_version_get_hw_version_code());
}

INSTANTIATE_TEST_SUITE_P(
    Matter, MatterCertification,
    testing::Values(Choice{"dev",
                           {"production", "certification"},
                           {MatterCertificationTypeDevelopment,
                            MatterCertificationTypeProvisional}},
                    Choice{"dev\n",
                           {"production", "dev"},
                           {MatterCertificationTypeMax, MatterCertificationTypeProduction}},
                    Choice{"certification",
                           {"production"},
                           {MatterCertificationTypeProvisional, MatterCertificationTypeMax}}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(Matter, TheSwitchChangesOnlyWhenReported) {
    Matter* matter = start();
    EXPECT_EQ(switch_of(matter), MatterSwitchStateOff);
    radio().fault = {.delay = 1s};
    EXPECT_EQ(matter_set_switch_state(matter, MatterSwitchStateOn), MatterStatusOk);
    EXPECT_TRUE(test::wait_until([] { return radio().is_on(); }));
    EXPECT_EQ(switch_of(matter), MatterSwitchStateOff);

    // The report arrives in the middle of this wait.
    MatterCommissioningInfo info{};
    EXPECT_EQ(matter_enable_commissioning(matter, &info), MatterStatusOk);
    EXPECT_EQ(switch_of(matter), MatterSwitchStateOn);
    EXPECT_TRUE(radio().commission(info.qr_code));
    EXPECT_TRUE(test::wait_until([] { return radio().fabrics() == 1; }));
    EXPECT_THAT(test::console(), testing::Not(HasSubstr(info.manual_code)));

    EXPECT_EQ(matter_factory_reset(matter, MatterRebootManually), MatterStatusOk);
    EXPECT_TRUE(test::wait_until([] { return radio().fabrics() == 0; }));
}

TEST(Matter, TheModelsCodesAreThoseOfTheStandardsExample) {
    EXPECT_EQ(sim::matter_qr_code(20202021), "MT:Y.K90AFN00KA0648G00");
    EXPECT_EQ(sim::matter_manual_code(20202021), "34970112332");
}

TEST(Matter, ReportsWhatWentWrongWithAnAnswer) {
    Matter* matter = start();
    const std::pair<sim::ChannelFault, MatterStatus> cases[] = {
        {{.silent = true}, MatterStatusTimeout},          {{.size = 537}, MatterStatusTimeout},
        {{.bytes = {{0, 1}}}, MatterStatusError},         {{.bytes = {{0, 9}}}, MatterStatusError},
        {{.bytes = {{2, 0}}}, MatterStatusUnprovisioned},
    };
    MatterCommissioningInfo info{};
    // The start-up's work, the power service's last, would hold the service off: it takes time now.
    ASSERT_TRUE(test::wait_for_console("PD Capabilities"));
    for (const auto& [fault, status] : cases) {
        radio().fault = fault;
        const uint32_t begun = daxo_get_tick();
        EXPECT_EQ(matter_enable_commissioning(matter, &info), status);
        EXPECT_NEAR(daxo_get_tick() - begun, status == MatterStatusTimeout ? 5000 : 0, 10);
    }

    radio().fault = {};
    for (size_t offset = 3; offset < 538; ++offset) radio().fault.bytes[offset] = 'x';
    EXPECT_EQ(matter_enable_commissioning(matter, &info), MatterStatusOk);
    EXPECT_EQ(info.qr_code, std::string(255, 'x'));
    EXPECT_EQ(info.manual_code, std::string(26, 'x'));

    for (uint8_t type = 0; type < 12; ++type) {
        for (const size_t size : {0, 3, 538, 1019}) send_record(type, 4, size);
    }
    // The service takes them in order, and the last that it looks at is of no type that it knows.
    ASSERT_TRUE(test::wait_for_console("Unexpected frame type 11"));
    MatterCommissionedFabrics fabrics;
    matter_get_commissioned_fabrics(matter, &fabrics);
    EXPECT_EQ(fabrics.count, 4u);
    EXPECT_EQ(fabrics.last_status_at, 0);
    EXPECT_EQ(switch_of(matter), MatterSwitchStateOff);
}

TEST(Matter, TheShellExplainsItselfAndItsFailures) {
    Matter* matter = start();
    test::Terminal terminal;
    constexpr std::string_view kPrompt = "\r\nmatter>: ";
    EXPECT_THAT(terminal.type_until("matter\r", kPrompt),
                HasSubstr("  Switch: \033[31mOFF\033[0m\r\n"));
    const std::pair<const char*, const char*> cases[] = {
        {"switch\r", "Usage: switch <state>\r\n  state: on|off\r\n"},
        {"startup never\r", "Usage: startup <mode>\r\n  mode: off|on|toggle|last\r\n"},
        {"cd dev\r", "configured CD : (not set)\r\neffective  CD : production\r\n"},
        {"cd development\r", "Done. Please do a manual hardware reset of both chips.\r\n"},
    };
    for (const auto& [line, output] : cases) {
        EXPECT_THAT(terminal.type_until(line, kPrompt), HasSubstr(output));
    }
    EXPECT_EQ(test::read_file(kSelection), "dev");

    // Two waits for an answer in a row keep the queue full for longer than a caller waits.
    radio().fault = {.silent = true};
    std::list<test::Thread> callers;
    for (int i = 0; i < 6; ++i) {
        callers.emplace_back([=] {
            MatterCommissioningInfo info;
            matter_enable_commissioning(matter, &info);
        });
        daxo_delay_ms(10);
    }
    EXPECT_THAT(terminal.type_until("reset\r", kPrompt), HasSubstr("\033[31mfailed to reset\r\n"));
    terminal.type_until("exit\r");
    EXPECT_EQ(terminal.run("echo back"), "back\r\n");
}

}  // namespace
