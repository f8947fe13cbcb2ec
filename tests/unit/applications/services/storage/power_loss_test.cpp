// What is left on the card when the device goes down.

#include <gmock/gmock.h>

#include "applications/services/power/power.h"
#include "lib/setting_provider/setting_provider.h"
#include "sim/device.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

namespace {

using testing::AnyOf;
using testing::HasSubstr;

TEST(StoragePowerLoss, ARebootWritesOutAFileThatIsStillOpen) {
    File* file = storage_file_alloc(test::start_storage());
    ASSERT_TRUE(storage_file_open(file, "/ext/open.txt", FSAM_WRITE, FSOM_CREATE_NEW));
    storage_file_write(file, "not closed", 10);
    // The file is on the card but its ten bytes are not, so finding them after the restart shows
    // that the shutdown wrote them.
    ASSERT_EQ(test::get_from_image("/ext/open.txt"), "");

    test::after_reset([] {
        EXPECT_THAT(test::console(), HasSubstr("Storage shutdown done"));
        test::start_storage();
        EXPECT_EQ(test::read_file("/ext/open.txt"), "not closed");
        test::expect_clean_volumes();
    });
    power_reboot(daxo::Record<Power>{RECORD_POWER}, PowerRebootNormalU5);
}

TEST(StoragePowerLoss, AStoppedServiceAnswersNobodyAndHoldsUpNoReboot) {
    Storage* storage = test::start_storage();
    const daxo::Record<Power> power{RECORD_POWER};
    // Storage is stopped from here on while the test keeps running, which leaves time to try calls
    // on the stopped service.
    power_reboot(power, PowerRebootDfu917);

    // The call is expected to block for good, so the line after it is reached only if somebody
    // answered. The thread captures by value, as it may still be waiting when this function has
    // ended.
    new test::Thread([=] {
        storage_sd_status(storage, "/ext");
        ADD_FAILURE() << "served after the shutdown";
    });
    // Each of these would have the power thread wait for storage: the tick, for its settings.
    daxo_delay_ms(2000);
    power_set_charge_limit(power, 80);
    power_load_bat_cal(power, "/ext/other.bat_cal");

    test::after_reset([] {});
    power_reboot(power, PowerRebootNormalU5);
}

// The equal numbers at both ends give away a file whose start and end come from different writes.
struct Diary {
    int first;
    char text[1200];  ///< Makes the file span three sectors.
    int last;
};

// The defaults 0 and "" differ from everything save() writes, so check() can tell a lost file from
// an old or a new one.
constexpr std::array kFields = {
    setting::integer("first", &Diary::first, 0),
    setting::text("text", &Diary::text, ""),
    setting::integer("last", &Diary::last, 0),
};
constexpr auto kDiary = setting::root(kFields);

/// Cuts the power at evenly spread points of two settings writes, booting after each.
class PowerCuts {
public:
    static constexpr int kPoints = 200;

    // Measures one undisturbed save in simulated time, which cut_next() then divides into kPoints
    // steps.
    void begin() {
        boot();
        const sim::Time start = clock_.now();
        save(kNew);
        duration_ = clock_.now() - start;
        cut_next();
    }

private:
    static constexpr int kOld = 60;
    static constexpr int kNew = 70;

    // Gives 1100 times '6' for 60 and '7' for 70. That leaves room for the terminator in
    // Diary::text, and the value has to stay below 100 to give a digit.
    static std::string text_for(int value) { return std::string(1100, '0' + value / 10); }

    // Runs again after every restart and fetches both handles anew.
    void boot() {
        test::start_storage();
        power_ = static_cast<Power*>(daxo_record_open(RECORD_POWER));
        provider_ = setting_provider_alloc("/data/diary.json", 1, nullptr, 0);
        // The power service loads its settings at its first tick and shows them from the second.
        daxo_delay_ms(2100);
        check();
    }

    void save(int value) {
        // The members not named here start as zeros, which ends the text, since
        // std::string::copy() adds no terminator.
        Diary diary{.first = value, .last = value};
        text_for(value).copy(diary.text, sizeof(diary.text));
        power_set_charge_limit(power_, value);
        EXPECT_TRUE(setting_provider_save(provider_, &kDiary, &diary));
    }

    void check() {
        SCOPED_TRACE(point_);
        PowerInfo info;
        power_get_info(power_, &info);
        Diary diary;
        EXPECT_TRUE(setting_provider_load(provider_, &kDiary, &diary));
        EXPECT_THAT(info.charge_level_limit, AnyOf(kOld, kNew, 100));
        EXPECT_THAT(diary.first, AnyOf(kOld, kNew, 0));
        EXPECT_EQ(diary.last, diary.first);
        EXPECT_EQ(diary.text, diary.first ? text_for(diary.first) : "");
        // The first boot comes before any save, so defaults are normal there and are not counted.
        if (point_ == 0) return;
        power_defaults_ += info.charge_level_limit == 100;
        diary_defaults_ += diary.first == 0;
    }

    // Runs once per boot: it saves the old values undisturbed, registers what follows the cut,
    // then arms the timer and starts the save to be cut. The old values must be written before the
    // timer starts, or the cut could hit them instead.
    void cut_next() {
        save(kOld);
        test::after_reset([this] {
            boot();
            if (point_ < kPoints) return cut_next();
            printf("Of %d power cuts, %d left the power settings and %d the diary at defaults\n",
                   kPoints, power_defaults_, diary_defaults_);
            // Defaults pass check() and are only counted there, so all cuts run and the totals are
            // printed before this fails.
            EXPECT_EQ(power_defaults_ + diary_defaults_, 0);
            test::expect_clean_volumes();
        });
        // Point 1 cuts after 1/200 of the measured time and point 200 after all of it.
        cut_.start(duration_ * ++point_ / kPoints);
        save(kNew);
        // A late cut may come only after save() has returned; this keeps the device running until
        // then.
        daxo_delay_ms(1000);
    }

    sim::Clock& clock_ = test::device().machine.clock;
    sim::Timer cut_{clock_, [] { test::device().machine.cut_power(); }};
    sim::Time duration_{};
    int point_ = 0;
    int power_defaults_ = 0;
    int diary_defaults_ = 0;
    Power* power_ = nullptr;
    SettingProvider* provider_ = nullptr;
};

// The object is made with new because the steps registered for after each restart keep using it.
TEST(StoragePowerLoss, ACutDuringASettingsWriteLeavesTheOldOrTheNewValues) {
    test::allow_device_time(1h);
    (new PowerCuts)->begin();
}

}  // namespace
