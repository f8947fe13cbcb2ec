/*
 * Tests what the device keeps across resets and power cuts: its clock and a small record of flags,
 * boot mode and fault data. Tests that cross a reset register the checks for the next boot first
 * and then trigger the reset, nesting a second registration for the power cut. Both areas must
 * survive a reset and fall back to their defaults without power. The record is also read and
 * altered directly in memory, to show its exact layout and how the start treats other versions.
 */
#include <gmock/gmock.h>

#include "lib/version/version.h"
#include "sim/device.h"
#include "targets/k21/chip/memory_map.h"
#include "targets/k21/daxo_hal/daxo_hal.h"
#include "tests/unit/harness/kernel.h"

namespace {

// 2028-02-28 23:59:58 UTC, a Monday.
constexpr time_t kLeapEveMs = 1'835'395'198'000;
// 2026-01-01 00:00:00 UTC, the time that the clock shows after a power cut.
constexpr time_t kFactoryMs = 1'767'225'600'000;
// The tolerance in milliseconds for one conversion to or from the clock. Checks that involve two
// of them allow twice as much.
constexpr int kStepMs = 4;

void set_rtc(time_t ms) {
    const DateTimeMs time = datetime_timestamp_ms_to_datetime(ms);
    ASSERT_TRUE(daxo_hal_rtc_set_datetime(&time));
}

int64_t device_ms() {
    return test::device().machine.clock.now() / 1ms;
}

/// Magic, version, flags, boot mode, fault data, switch position, build.
std::span<uint32_t, 7> record() {
    // A live view of the record's memory, not a copy: writing through it changes what the firmware
    // reads.
    return std::span<uint32_t, 7>(memory_at<uint32_t>(0x40036400), 7);
}

TEST(HalRtc, KeepsMillisecondsAndCountsIntoALeapDay) {
    for (int millis : {0, 500, 999}) {
        set_rtc(kLeapEveMs + millis);
        EXPECT_NEAR(daxo_hal_rtc_get_timestamp_ms() - kLeapEveMs, millis, kStepMs);
    }
    daxo_delay_ms(1500);

    const DateTimeMs now = daxo_hal_rtc_get_datetime();
    // The last round set 23:59:58.999, and 1.5 s later it is 00:00:00.499 on the 29th. The weekday
    // moves from 1 to 2, and the whole seconds have grown by 2.
    EXPECT_THAT(now.dt, testing::FieldsAre(2028, 2, 29, 2, 0, 0, 0));
    EXPECT_NEAR(now.millis, 500, 2 * kStepMs);
    EXPECT_EQ(daxo_hal_rtc_get_timestamp(), kLeapEveMs / 1000 + 2);
}

TEST(HalRtc, RefusesYearsThatItCannotHold) {
    const std::pair<uint16_t, bool> years[] = {
        {2000, true}, {1999, false}, {2099, true}, {2100, false}};
    uint16_t kept = 0;
    for (const auto& [year, accepted] : years) {
        const DateTimeMs time{{.year = year, .month = 6, .dayofmonth = 1, .dayofweek = 1}, 0};
        EXPECT_EQ(daxo_hal_rtc_set_datetime(&time), accepted);
        if (accepted) kept = year;
        // A refused year must leave the clock as it was: 2000 stays after 1999 is tried, and 2099
        // after 2100.
        EXPECT_EQ(daxo_hal_rtc_get_datetime().dt.year, kept);
    }
}

TEST(HalRtc, SurvivesAResetToTheMillisecondButNotAPowerCut) {
    set_rtc(kLeapEveMs + 700);
    // The distance between the calendar and the device's own clock. If it is the same after the
    // reset, the calendar lost no time meanwhile.
    const int64_t offset = kLeapEveMs + 700 - device_ms();
    test::after_reset([offset] {
        EXPECT_NEAR(daxo_hal_rtc_get_timestamp_ms() - offset, device_ms(), 2 * kStepMs);

        test::after_reset(
            [] { EXPECT_NEAR(daxo_hal_rtc_get_timestamp_ms() - kFactoryMs, 0, 100); });
        test::device().machine.cut_power();
        daxo_delay_ms(1);
    });
    daxo_hal_power_reset();
}

TEST(HalNvm, SurvivesAResetButNotAPowerCut) {
    static constexpr auto resets_of_record = [] {
        int count = 0;
        // A failed find gives npos, and adding 1 turns that into 0, which ends the loop. Any match
        // gives the position to search from next.
        for (size_t at = 0; (at = test::console().find("Data was reset", at) + 1);) ++count;
        return count;
    };
    daxo_hal_nvm_set_flag(DaxoHalNvmFlagDebug);
    daxo_hal_nvm_set_flag(DaxoHalNvmFlagDetailedFilename);
    daxo_hal_nvm_set_flag(DaxoHalNvmFlagRebootIntoShippingMode);
    daxo_hal_nvm_reset_flag(DaxoHalNvmFlagDetailedFilename);
    daxo_hal_nvm_set_boot_mode(DaxoHalNvmBootModeUpdate);
    daxo_hal_nvm_set_fault_data(0x08001234);

    test::after_reset([] {
        // Of the three flags that were set, one was cleared again, which leaves 0b1001. The last
        // word is the address of the running build's version.
        EXPECT_THAT(record(), testing::ElementsAre(0xB00B0005, 2, 0b1001, 1, 0x08001234, 0,
                                                   bus_address(version_get())));
        EXPECT_EQ(daxo_log_get_level(), DaxoLogLevelDebug);
        EXPECT_TRUE(DBGMCU->CR.all(DBGMCU_CR_DBG_STOP | DBGMCU_CR_DBG_STANDBY));
        // The one reset of the data is from the first boot. The power cut below has to add the
        // second.
        EXPECT_EQ(resets_of_record(), 1);

        test::after_reset([] {
            EXPECT_FALSE(daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDebug));
            EXPECT_EQ(daxo_hal_nvm_get_boot_mode(), DaxoHalNvmBootModeNormal);
            EXPECT_EQ(resets_of_record(), 2);
        });
        test::device().machine.cut_power();
        daxo_delay_ms(1);
    });
    daxo_hal_power_reset();
}

TEST(HalNvm, ResetsMigratesOrKeepsARecordByItsVersion) {
    // Version 0 is cleared and written as 2, version 1 becomes 2 with its flags kept, and the
    // newer 7 is left as it is.
    const struct {
        uint32_t found, left;
        bool kept;
    } versions[] = {{0, 2, false}, {1, 2, true}, {7, 7, true}};
    for (const auto& [found, left, kept] : versions) {
        daxo_hal_nvm_set_flag(DaxoHalNvmFlagDetailedFilename);
        record()[1] = found;
        // Cleared so that the check below shows the start writing the build's address again,
        // whichever way it treats the version.
        record()[6] = 0;
        daxo_hal_nvm_init_early();
        EXPECT_EQ(record()[1], left);
        EXPECT_EQ(record()[6], bus_address(version_get()));
        EXPECT_EQ(daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagDetailedFilename), kept) << found;
    }
    // Flags are bits of a 32-bit word. Asking for one beyond it gives false, while setting one
    // stops the system.
    EXPECT_FALSE(daxo_hal_nvm_is_flag_set(DaxoHalNvmFlag{33}));
    EXPECT_DEATH(daxo_hal_nvm_set_flag(DaxoHalNvmFlag{40}), "daxo_check failed");
}

}  // namespace
