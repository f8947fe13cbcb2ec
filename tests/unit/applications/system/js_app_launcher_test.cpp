#include "applications/system/js_app_launcher/js_app_launcher.h"

#include <algorithm>
#include <string>

#include "applications/services/input/input.h"
#include "applications/services/loader/loader.h"
#include "applications/system/js_app_launcher/launcher.h"
#include "lib/daxo/daxo.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

int32_t js_app_launcher_app(void* argument);

namespace {

TEST(JsAppLauncher, AnAppSeesOnlyItsDataFolder) {
    struct Case {
        const char* virtual_path;
        const char* fs_path;  ///< Null: refused.
    };
    constexpr Case kCases[] = {
        {"/ext/data", "/ext/apps_data/js_apps/demo"},
        {"/ext/data/", "/ext/apps_data/js_apps/demo"},
        {"/ext/data/notes/a.txt", "/ext/apps_data/js_apps/demo/notes/a.txt"},
        {"/ext/database", nullptr},
        {"/ext/dat", nullptr},
        {"/ext/user_assets/demo", nullptr},
        {"/data/x", nullptr},
    };
    for (const Case& c : kCases) {
        daxo::String path;
        EXPECT_EQ(js_app_launcher_translate_path("demo", path, c.virtual_path),
                  c.fs_path != nullptr)
            << c.virtual_path;
        if (c.fs_path) {
            EXPECT_EQ(std::string{path.c_str()}, c.fs_path) << c.virtual_path;
        }
    }
}

TEST(JsAppLauncher, RefusesAnIdTooLongBeforeAskingTheDesktop) {
    // No desktop runs here: reaching it would wait for ever.
    const std::string id(33, 'a');
    EXPECT_EQ(js_app_launcher_start(id.c_str(), JsAppLauncherStartModeResume),
              JsAppLauncherStatusInvalidAppId);
}

TEST(JsAppLauncher, WithoutALauncherCallsGiveNotRunning) {
    daxo::String id{daxo_string_alloc_printf("left over")};
    EXPECT_EQ(js_app_launcher_get_running_app_id(id), JsAppLauncherStatusNotRunning);
    EXPECT_STREQ(id.c_str(), "");
    EXPECT_EQ(js_app_launcher_stop(JsAppLauncherStopModeForget), JsAppLauncherStatusNotRunning);
}

void put_app(const std::string& id) {
    const std::string folder = "/ext/user_assets/" + id;
    test::write_file(folder + "/appmeta/manifest.json",
                     "{\"format_version\":1,\"id\":\"" + id + "\",\"name\":\"" + id +
                         "\",\"version\":\"1.0.0\",\"api_version\":\"27.0.0\"}");
    test::write_file(folder + "/scripts/main.js", "");
}

/// Boots the system, and returns once the desktop's app has come up and been stopped, and the
/// loader starts no other: the case runs the launcher itself, which on the device the loader runs
/// alone, and the desktop's apps would otherwise share its screens and take its keys at moments
/// that the boot's timing decides. The first-start greeting, which waits for a key, is done.
void start_system_for_the_launcher() {
    test::put_on_image("/ext/apps_data/power_on/done.txt", "");
    test::start_system();
    ASSERT_TRUE(test::wait_for_console("Starting Vesk"));
    daxo::Record<Loader> loader{RECORD_LOADER};
    ASSERT_TRUE(test::wait_until([&] {
        if (loader_lock(loader)) return true;
        loader_stop(loader);
        return false;
    }));
}

/// Runs the launcher with `argument` and stops it again; the id of the app it held, or "".
std::string app_held_with(const std::string& argument) {
    test::Thread launcher{[&argument] {
        js_app_launcher_app(const_cast<char*>(argument.empty() ? nullptr : argument.c_str()));
    }};
    EXPECT_TRUE(test::wait_until([] { return daxo_record_exists(RECORD_JS_APP_LAUNCHER); }));
    daxo::String id;
    const JsAppLauncherStatus status = js_app_launcher_get_running_app_id(id);
    EXPECT_EQ(status == JsAppLauncherStatusOk, id.view() != "") << argument;
    EXPECT_EQ(js_app_launcher_stop(JsAppLauncherStopModeNormal), JsAppLauncherStatusOk);
    return std::string{id.view()};
}

TEST(JsAppLauncher, TheArgumentNamesTheAppAndAPlusRunsItAtOnce) {
    start_system_for_the_launcher();
    const std::string longest(32, 'a');
    put_app("ab");
    put_app(longest);
    struct Case {
        std::string argument;
        std::string held;
    };
    const Case cases[] = {
        {"ab", "ab"},
        {"ab+", "ab"},
        {longest + "+", longest},  // 33 characters.
        {longest + "a", ""},       // An id of 33 characters does not fit.
        {longest + "a+", ""},      // 34 characters.
        {"+", ""},                 // The id "+", which no app can have.
        {"", ""},
        {"nope", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(app_held_with(c.argument), c.held) << c.argument;
}

void send_back(InputType type, uint32_t sequence_number) {
    InputEvent event{InputKeyBack, type, 0, sequence_number};
    daxo_pubsub_publish(daxo::Record<DaxoPubSub>{RECORD_INPUT_EVENTS}, &event);
}

TEST(JsAppLauncher, BackActsOnlyOnAPressThatBeganInTheLauncher) {
    start_system_for_the_launcher();
    put_app("ab");
    test::Thread launcher{[] { js_app_launcher_app(const_cast<char*>("ab")); }};
    daxo::String id;
    ASSERT_TRUE(test::wait_until(
        [&] { return js_app_launcher_get_running_app_id(id) == JsAppLauncherStatusOk; }));

    // The press began in the app before: its Short and Release leave the Start/Setup menu be.
    send_back(InputTypeShort, 7);
    send_back(InputTypeRelease, 7);
    EXPECT_FALSE(
        test::wait_until([] { return !daxo_record_exists(RECORD_JS_APP_LAUNCHER); }, 500ms));

    for (const InputType type : {InputTypePress, InputTypeShort, InputTypeRelease}) {
        send_back(type, 8);
    }
    EXPECT_TRUE(test::wait_until([] { return !daxo_record_exists(RECORD_JS_APP_LAUNCHER); }));
}

TEST(JsAppLauncher, CallsThatMeetTheLauncherEndingAreAbortedOrTimeOut) {
    start_system_for_the_launcher();
    put_app("ab");
    // Below the callers, the launcher runs only once both of them wait: both Stops are queued
    // when the first one ends it.
    test::Thread launcher{[] { js_app_launcher_app(const_cast<char*>("ab")); },
                          DaxoThreadPriorityLow};
    daxo::String id;
    ASSERT_TRUE(test::wait_until(
        [&] { return js_app_launcher_get_running_app_id(id) == JsAppLauncherStatusOk; }));
    // Held open, the record keeps the ending launcher from going while the queue is looked at.
    auto* held = static_cast<js_app_launcher::Launcher*>(daxo_record_open(RECORD_JS_APP_LAUNCHER));

    JsAppLauncherStatus said[2] = {};
    {
        test::Thread first{[&] { said[0] = js_app_launcher_stop(JsAppLauncherStopModeNormal); }};
        test::Thread second{[&] { said[1] = js_app_launcher_stop(JsAppLauncherStopModeNormal); }};
    }
    std::sort(std::begin(said), std::end(said));
    EXPECT_EQ(said[0], JsAppLauncherStatusOk);
    EXPECT_EQ(said[1], JsAppLauncherStatusAborted);

    // A caller that reached the record before it went finds the queue blocked, and times out.
    js_app_launcher::ApiCall call;
    EXPECT_FALSE(held->post_api_message(
        {js_app_launcher::ApiMessageTypeGetAppId, &call, JsAppLauncherStopModeNormal, id}, 50ms));
    daxo_record_close(RECORD_JS_APP_LAUNCHER);
    launcher.join();
    EXPECT_EQ(js_app_launcher_get_running_app_id(id), JsAppLauncherStatusNotRunning);
}

}  // namespace
