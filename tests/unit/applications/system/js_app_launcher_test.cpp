#include "applications/system/js_app_launcher/js_app_launcher.h"

#include <string>

#include "lib/daxo/daxo.h"
#include "tests/unit/harness/kernel.h"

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

}  // namespace
