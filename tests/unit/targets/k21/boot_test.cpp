/*
 * Tests how the firmware starts: the order and settings of its services, the hooks that run
 * between them, the fallback from a failed update, and the version banner. The service and hook
 * test has its threads write to one shared event string, which is then compared as a whole. The
 * update test resets the simulated device twice inside a death test's child process and judges it
 * by what that process prints. The banner test reads the console's growth for several made-up
 * builds.
 */
#include <unistd.h>

#include <algorithm>
#include <array>
#include <set>
#include <span>

#include "sim/device.h"
#include "targets/k21/daxo_hal/daxo_hal.h"
#include "targets/k21/src/pellarn.h"
#include "targets/k21/src/service_runner.h"
#include "tests/unit/harness/kernel.h"

namespace {

// Filled by note() from several threads. Each entry reads "what@appid ", so the string shows both
// the order and the thread.
std::string events;

void note(const char* event) {
    events += std::string(event) + "@" + daxo_thread_get_appid(daxo_thread_get_current_id()) + " ";
}

// Blocks in the open until some thread creates the record, then sleeps forever, as a service does
// not return.
int32_t needy_service(void*) {
    note("waits");
    daxo_record_open("late");
    note("goes on");
    for (;;) daxo_delay_tick(DaxoWaitForever);
}

void late_hook() {
    note("hook");
    // The record needs some pointer as its data. Nothing here reads it back.
    daxo_record_create("late", &events);
}

// What the firmware's table must say about one service.
struct ServiceRow {
    std::string_view name;
    std::string_view appid;
    size_t stack_size;
};

// The whole start order. A build holds the rows whose services exist, and no others.
constexpr std::array<ServiceRow, 36> kStartOrder = {{
    {"CliIntercomSrv", "cli_intercom", 2048},
    {"LogStorageSrv", "log_storage", 2048},
    {"StorageSrv", "storage", 8192},
    {"USBSrv", "usb_srv", 4096},
    {"IntercomSrv", "intercom", 2048},
    {"PowerSrv", "power_srv", 2048},
    {"DeviceNameSrv", "device_name", 2048},
    {"Supervisor", "supervisor", 4352},  // its views' events, on the chip
    {"InputSrv", "input", 1024},
    {"Canvas", "canvas", 2816},  // its views' events, on the chip
    {"BackDisplaySrv", "back_display", 4096},
    {"FrontDisplaySrv", "front_display", 4096},
    {"LightSensorSrv", "light_sensor", 1024},
    {"BrightnessControl", "brightness_control", 2048},
    {"AudioSrv", "audio", 2048},
    {"WifiSrv", "wifi", 4096},
    {"LoaderSrv", "loader", 2048},
    {"StatusLightsSrv", "status_lights", 1152},  // a log line on the link's status, on the chip
    {"BleSrv", "ble", 2048},
    {"TimeSrv", "time", 2048},
    {"MqttSrv", "mqtt", 8192},
    {"DiscoverySrv", "discovery", 2048},
    {"WebSrv", "web_server", 8192},
    {"TlsCryptoSrv", "tls_crypto", 3072},
    {"StatePublisherSrv", "state_publisher", 16384},
    {"VeskTimer", "vesk_timer", 2048},
    {"Gui", "gui", 8192},
    {"StatusBarSrv", "status_bar", 2560},  // its views' events, on the chip
    {"DesktopSrv", "desktop", 8192},
    {"MatterSrv", "matter", 4096},
    {"MqttStreamingSrv", "mqtt_streaming", 1792},
    {"MqttHttpProxySrv", "mqtt_http_proxy", 4096},
    {"JsRunnerSrv", "js_runner", 2048},
    {"UpdaterSvc", "updater", 4096},
    {"LowPowerSrv", "low_power", 1024},
    {"JsAppInstaller", "js_app_installer", 2048},
}};

TEST(Boot, ServicesTableKeepsTheStartOrder) {
    auto next = kStartOrder.begin();
    for (const PellarnInternalApplication& service :
         std::span{PELLARN_SERVICES, PELLARN_SERVICES_COUNT}) {
        // The search goes on from behind the last match, so rows may be skipped but not revisited.
        // A build with CliIntercomSrv and StorageSrv passes over LogStorageSrv; the two in reverse
        // order would fail, as the search for CliIntercomSrv would begin after StorageSrv.
        next = std::ranges::find(next, kStartOrder.end(), service.name, &ServiceRow::name);
        ASSERT_NE(next, kStartOrder.end()) << service.name << " is unknown or out of order";
        EXPECT_EQ(service.appid, next->appid) << service.name;
        EXPECT_EQ(service.stack_size, next->stack_size) << service.name;
        EXPECT_EQ(service.flags, PellarnInternalApplicationFlagDefault) << service.name;
        ++next;
    }
}

TEST(Boot, ServiceMayWaitForAHookWhoseThreadThenFreesItself) {
    static constexpr PellarnInternalOnStartHook kHook{late_hook, 1024};
    size_t free_before = 0;
    const auto init = [&] {
        run_service({needy_service, "NeedySrv", "needy", 1024});
        // Measured once the service exists, so that the comparison below covers just the hook's
        // thread. Equal values mean that all its memory has come back by the time
        // run_startup_hook() returns.
        free_before = memmgr_get_free_heap();
        run_startup_hook(kHook);
        note("done");
        EXPECT_EQ(memmgr_get_free_heap(), free_before);
    };
    // The temporary Thread is destroyed at the end of this statement, before `events` is read.
    test::Thread(init, DaxoThreadPriorityInit, "driver");
    // The hook runs under the appid of the thread that started it. The service goes on before
    // "done", so the record woke it before the starting thread continued.
    EXPECT_EQ(events, "waits@needy hook@driver goes on@needy done@driver ");
}

// The first reset boots into update mode, whose hand-over fails and resets again. The second entry
// must then come up as a normal boot, with boot mode 0 on the console.
TEST(Boot, FailedHandOverToTheUpdateEndsInANormalBoot) {
    // Static, so that both reset entries share it without a capture. It holds the first boot's
    // start and then, in the second entry, the time that passed since.
    static sim::Time start;
    test::set_reset_entry([] {
        test::set_reset_entry([] {
            start = test::device().machine.clock.now() - start;
            // Prints tens of milliseconds followed by a literal 0: 237 ms becomes "230 ms". The
            // pattern below thus accepts 200 to 490.
            fprintf(stderr, "second reset after %ld0 ms\n", long(start / 10ms));
            test::device().machine.console.listen([](std::string_view) {
                // EXPECT_DEATH wants a process that ends with a failure, hence the 1.
                // firmware_main() is not expected to return.
                if (test::console().ends_with("Startup complete\r\n")) _exit(1);
            });
            firmware_main();
        });
        start = test::device().machine.clock.now();
        firmware_main();
    });
    daxo_hal_nvm_set_boot_mode(DaxoHalNvmBootModeUpdate);
    EXPECT_DEATH(daxo_hal_power_reset(),
                 "second reset after [2-4][0-9]0 ms.*Boot mode 0.*Startup complete");
}

// The bytes that the start prints, and so the device time that they take, must not depend on the
// commit and branch that a build comes from.
TEST(Boot, VersionBannerHasOneLengthWhateverTheBuildsTexts) {
    struct Build {
        const char* branch;
        const char* release;
        bool dirty;
    };
    constexpr std::array<Build, 4> kBuilds = {{
        {"main", "r7", false},
        {"charge2", "r992", true},
        {"a-rather-longer-branch-name/for-a-fix", "v1.12.3", false},
        {"x", "r10000", true},
    }};
    std::set<size_t> lengths;
    for (const Build& build : kBuilds) {
        // A copy of the real version in which three fields change, so that no other field can
        // cause a difference.
        Version version = *version_get();
        version.git_branch = build.branch;
        version.version = build.release;
        version.build_is_dirty = build.dirty;
        const size_t start = test::console().size();
        pellarn_print_version("Firmware", &version);
        ASSERT_TRUE(test::wait_for_console(std::string("Git Branch:\t\t") + build.branch));
        ASSERT_TRUE(test::wait_until([] { return test::console().ends_with("\r\n"); }));
        const std::string banner = test::console().substr(start);
        // Counts from the first line break that a tab follows, which leaves out the line before
        // it.
        lengths.insert(banner.size() - banner.find("\r\n\t"));
    }
    // A set keeps equal lengths once, so one element means that all four banners agree.
    EXPECT_EQ(lengths.size(), 1u);
}

}  // namespace
