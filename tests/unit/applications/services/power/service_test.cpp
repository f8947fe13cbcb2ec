#include <gmock/gmock.h>

#include "applications/services/power/pd_contract.h"
#include "applications/services/power/power.h"
#include "lib/daxo/thread.h"
#include "sim/device.h"
#include "targets/k21/chip/cortex.h"
#include "targets/k21/daxo_hal/daxo_hal_nvm.h"
#include "tests/unit/applications/services/gui/samples.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/screen.h"
#include "tests/unit/harness/volumes.h"

namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using Fault = sim::I2cPart::Fault;

/// Long enough for the charge to follow any step of the voltage.
constexpr uint32_t kSettleMs = 120'000;

sim::Charger& charger() {
    return test::device().board.charger;
}

/// The running service, and what it has published.
class Supply {
public:
    Supply() { test::allow_device_time(1h); }

    operator Power*() const { return power_; }

    PowerInfo info() const {
        PowerInfo info;
        power_get_info(power_, &info);
        return info;
    }

    /// The events of the coming `ms`, and those not yet taken, but for changes of the charge;
    /// and if fewer than `count` have come by then, those until they have.
    std::vector<PowerEventType> events_within(uint32_t ms, size_t count = 0) {
        const uint32_t start = daxo_get_tick();
        const auto others = [&] {
            return events_.size() - std::ranges::count(events_, PowerEventChargeAmountUpdate);
        };
        EXPECT_TRUE(test::wait_until([&] { return size_t(others()) >= count; }))
            << "not " << count << " events";
        if (const uint32_t spent = daxo_get_tick() - start; spent < ms) daxo_delay_ms(ms - spent);
        charge_updates += std::erase(events_, PowerEventChargeAmountUpdate);
        return std::exchange(events_, {});
    }

    std::vector<PowerEventType> settle_at(unsigned battery_mv) {
        charger().set_battery_mv(battery_mv);
        return events_within(kSettleMs);
    }

    size_t charge_updates = 0;

private:
    void on_event(const PowerEvent& event) { events_.push_back(event.type); }

    Storage* storage_ = test::start_storage();
    daxo::Record<Power> power_{RECORD_POWER};
    std::vector<PowerEventType> events_;
    daxo::Subscription<PowerEvent> subscription_{power_get_pubsub(power_),
                                                 daxo::bind<&Supply::on_event>(this)};
};

/// Once the device is off, plugs it in and goes on with `rest`.
void expect_ship_mode_then(std::function<void()> rest) {
    sim::Machine& machine = test::device().machine;
    auto* plug_in = new sim::Timer(machine.clock, [] {
        EXPECT_TRUE(charger().in_ship_mode());
        charger().usb.set(true);
    });
    // For good: after the reset the process ends with the case.
    machine.power_lost.listen([=] { plug_in->start(1s); });
    test::after_reset(std::move(rest));
}

TEST(PowerService, ReportsWhatTheChargerMeasures) {
    charger().set_battery_mv(3800);
    charger().set_battery_celsius(40);
    Supply power;
    power_set_charge_current(power, 200);
    EXPECT_THAT(power.events_within(2000, 1), ElementsAre(PowerEventChargingStateUpdate));

    const PowerInfo info = power.info();
    EXPECT_TRUE(info.is_charging && info.charge_enabled && !info.is_full_charged);
    EXPECT_EQ(info.charge, 50);
    EXPECT_EQ(info.current_battery, 200);
    EXPECT_NEAR(info.voltage_battery, 3800, 0.1);
    EXPECT_EQ(info.voltage_usb, 5000);
    EXPECT_NEAR(power_get_temperature_battery_celsius(info.temperature_battery), 40, 0.2);

    EXPECT_THAT(power.settle_at(4200), ElementsAre(PowerEventChargingStateUpdate));
    EXPECT_TRUE(power.info().is_full_charged);
    EXPECT_THAT(power.settle_at(0), Contains(PowerEventBatteryNotPresent));
    EXPECT_FALSE(power_is_battery_ready(power));
    EXPECT_THAT(power.settle_at(3800), Contains(PowerEventBatteryPresent));
}

TEST(PowerService, AFallingBatteryTurnsLowThenCriticalUntilItCharges) {
    charger().usb.set(false);
    charger().set_battery_mv(3720);
    Supply power;
    EXPECT_THAT(power.events_within(2000), IsEmpty());
    EXPECT_EQ(power.info().charge, 50);

    EXPECT_THAT(power.settle_at(3370), IsEmpty());
    EXPECT_EQ(power.info().charge, 15);
    EXPECT_THAT(power.settle_at(3290),
                ElementsAre(PowerEventBatteryNormalStop, PowerEventBatteryLowStart));
    EXPECT_THAT(power.settle_at(2900),
                ElementsAre(PowerEventBatteryLowStop, PowerEventBatteryCriticalStart));
    EXPECT_GT(power.charge_updates, 30u);

    charger().usb.set(true);
    EXPECT_THAT(power.events_within(1500, 4),
                ElementsAre(PowerEventUsbConnectionStateUpdate, PowerEventChargingStateUpdate,
                            PowerEventBatteryCriticalStop, PowerEventBatteryNormalStart));
}

TEST(PowerService, AChargeLimitStopsAndResumesChargingAndSurvivesAReboot) {
    charger().set_battery_mv(3800);
    Supply power;
    power_set_charge_current(power, 100);
    power_set_charge_limit(power, 80);
    for (const auto& [battery_mv, charging] :
         {std::pair{3984, true}, {4070, false}, {3974, false}, {3884, true}, {4070, false}}) {
        power.settle_at(battery_mv);
        EXPECT_EQ(charger().charge_enabled(), charging) << battery_mv;
    }

    // It acts at once, but is too low to be kept.
    power_set_charge_limit(power, 20);
    charger().set_battery_mv(4170);
    test::after_reset([] {
        Supply power;
        EXPECT_TRUE(test::wait_until(
            [&] { return power.info().charge_level_limit == 80 && !charger().charge_enabled(); }));
        EXPECT_EQ(power.info().charge_level_limit, 80u);
        EXPECT_FALSE(charger().charge_enabled());
    });
    power_reboot(power, PowerRebootNormal);
}

TEST(PowerService, LiftingTheLimitUndoesOnlyWhatTheLimitDid) {
    Supply power;
    daxo_delay_ms(2000);
    for (const uint32_t no_limit : {100, 10}) {
        power_set_charge_limit(power, 30);
        EXPECT_FALSE(charger().charge_enabled());
        power_set_charge_limit(power, no_limit);
        EXPECT_TRUE(charger().charge_enabled());
    }

    power_charge_enable(power, false);
    power_set_charge_limit(power, 30);
    power_set_charge_limit(power, 100);
    EXPECT_FALSE(charger().charge_enabled());
}

TEST(PowerService, AUsbChangeIsPublishedOnceWhoeverSeesIt) {
    Supply power;
    power_charge_enable(power, false);
    power.events_within(1500);

    // The interrupt tells it at once, long before the tick would.
    const uint32_t unplugged = daxo_get_tick();
    charger().usb.set(false);
    EXPECT_THAT(power.events_within(0, 1), ElementsAre(PowerEventUsbConnectionStateUpdate));
    EXPECT_LT(daxo_get_tick() - unplugged, 100u);
    EXPECT_THAT(power.events_within(2000), IsEmpty());

    // The interrupt learns nothing, which leaves it to the tick.
    charger().fault = Fault::RefusesReads;
    charger().usb.set(true);
    EXPECT_THAT(power.events_within(10), IsEmpty());
    charger().fault = Fault::None;
    EXPECT_THAT(power.events_within(2000, 1), ElementsAre(PowerEventUsbConnectionStateUpdate));
    EXPECT_TRUE(power_is_usb_connected(power));
}

TEST(PowerService, FailedReadsChangeNothing) {
    Supply power;
    power.events_within(2000);
    const uint8_t charge = power.info().charge;

    charger().fault = Fault::RefusesReads;
    EXPECT_THAT(power.events_within(10'000), IsEmpty());
    EXPECT_EQ(power.info().charge, charge);
    EXPECT_TRUE(power_is_battery_ready(power) && power_is_usb_connected(power));
}

TEST(PowerService, WithoutAChargerItStillLoadsItsSettings) {
    charger().fault = Fault::Absent;
    Supply power;
    EXPECT_THAT(power.events_within(3000), IsEmpty());
    EXPECT_THAT(test::console(), HasSubstr("Charger is absent"));
    EXPECT_TRUE(test::read_file("/ext/apps_data/power_srv/settings.json"));
}

TEST(PowerService, UsesTheFactorysCalibration) {
    using namespace std::string_view_literals;
    // One curve: 3000, 3100, 3200, 3300 and 3400 mV.
    test::put_on_image("/bkp/recovery/resources/power/factory.bat_cal",
                       "kvzbcal\0\5\0\xE8\3\5\0\1\0\xB8\x0B\x1C\x0C\x64\xE4\x0C\x48\x0D"sv);
    charger().set_battery_mv(3310);
    Supply power;
    EXPECT_TRUE(test::wait_until([&] { return power.info().charge == 75; }))
        << int{power.info().charge};
}

TEST(PowerService, TheNewestContractSetsTheInputLimit) {
    Supply power;
    daxo_delay_ms(3000);
    daxo_thread_set_current_priority(DaxoThreadPriorityHighest);
    for (uint32_t ma = 1000; ma <= 2000; ma += 100) power_on_usb_pd_update(power, 9000, ma);
    EXPECT_TRUE(test::wait_for_console("USB PD Mode: 9.000V 2.000A"));

    PowerPdInfo pd;
    power_get_pd_info(power, &pd);
    EXPECT_EQ(pd.voltage_set, 9000u);
    EXPECT_EQ(charger().input_limit_ma(), 2000u);
    EXPECT_THAT(test::console(), HasSubstr("USB PD Mode: 9.000V 2.000A"));
}

TEST(PowerService, SwitchesOffOnlyWithoutUsb) {
    Supply power;
    power.events_within(2000);
    EXPECT_FALSE(power_off(power));
    EXPECT_THAT(power.events_within(2000), IsEmpty());

    charger().usb.set(false);
    ASSERT_TRUE(test::wait_until([&] { return !power_is_usb_connected(power); }));
    expect_ship_mode_then([] { EXPECT_THAT(test::console(), HasSubstr("Storage shutdown done")); });
    EXPECT_TRUE(power_off(power));
    daxo_delay_ms(1000);
}

TEST(PowerService, EntersShippingModeWhenUsbGoes) {
    daxo_hal_nvm_set_flag(DaxoHalNvmFlagRebootIntoShippingMode);
    Supply power;
    EXPECT_TRUE(test::wait_for_console("Awaiting for USB to be disconnected"));
    EXPECT_FALSE(daxo_hal_nvm_is_flag_set(DaxoHalNvmFlagRebootIntoShippingMode));

    expect_ship_mode_then([] {});
    charger().usb.set(false);
    daxo_delay_ms(2000);
}

// Once storage has stopped, a thread that stays busy above the power service, as one that asked it
// again and again would, holds the power thread off only until that has announced the shutdown.
TEST(PowerService, NoBusierThreadHoldsOffTheResetOnceStorageStops) {
    static constexpr sim::Time kBusyFor = 3s;
    static sim::Time stopped_at{};
    Supply power;
    power.events_within(2000);
    const auto busy = [](void*) -> int32_t {
        while (test::console().find("Storage shutdown done") == std::string::npos) daxo_delay_ms(1);
        stopped_at = test::device().machine.clock.now();
        while (test::device().machine.clock.now() < stopped_at + kBusyFor) SCB->CPUID.read();
        return 0;
    };
    daxo::start_detached("Busy", 1024, busy, nullptr, DaxoThreadPriorityHigh);

    test::after_reset([] { EXPECT_LT(test::device().machine.clock.now(), stopped_at + kBusyFor); });
    power_reboot(power, PowerRebootNormal);
}

/// Shows a hidden image once the power thread announces the shutdown, so that its pixels are read
/// from a storage that has just stopped, and gives that thread back the priority it had.
struct LateImage {
    void on_power(const PowerEvent& event) {
        if (event.type != PowerEventShutdown) return;
        daxo_thread_set_current_priority(DaxoThreadPriorityNormal);
        lv_lock();
        lv_obj_remove_flag(image, LV_OBJ_FLAG_HIDDEN);
        lv_unlock();
    }

    lv_obj_t* image;
};

// The drawing outranks the power thread, and while the render thread waits for a file the GUI
// thread asks it again and again. Once storage has stopped that wait never ends, and the power
// thread, left at its own priority here, must still reach the reset.
TEST(PowerService, ADrawingThatWaitsOnTheStoppedStorageLetsTheResetThrough) {
    test::Screen screen;
    Supply power;
    // The header is read now, the pixels when the image is first drawn.
    static LateImage late{lv_image_create(screen.front())};
    lv_image_set_src(late.image, test::kFrontIcon);
    lv_obj_add_flag(late.image, LV_OBJ_FLAG_HIDDEN);
    static daxo::Subscription<PowerEvent> shown{power_get_pubsub(power),
                                                daxo::bind<&LateImage::on_power>(&late)};
    gui_unlock(screen);

    test::after_reset([] {});
    power_reboot(power, PowerRebootNormal);
    // The GUI holds its lock until the reset: the screen is never given back.
    daxo_delay_tick(DaxoWaitForever);
}

TEST(PowerService, RestartsTheCoprocessorAloneOrTheWholeBoard) {
    Supply power;
    power.events_within(2000);
    const sim::Coprocessor& radio = test::device().radio.processor;
    power_reboot(power, PowerRebootNormal917);
    EXPECT_EQ(radio.resets(), 1u);
    EXPECT_THAT(power.events_within(0), IsEmpty());

    power_reboot(power, PowerRebootDfu917);
    EXPECT_EQ(radio.mode(), sim::Coprocessor::Mode::Loader);
    EXPECT_THAT(power.events_within(0), ElementsAre(PowerEventShutdown));

    test::after_reset([&radio] { EXPECT_EQ(radio.mode(), sim::Coprocessor::Mode::Off); });
    power_reboot(power, PowerRebootHardware);
}

}  // namespace
