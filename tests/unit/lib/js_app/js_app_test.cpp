/*
 * Checks how an app package is loaded from its folder under /ext/user_assets and how the registry
 * lists, finds and uninstalls such packages. The tests write a manifest and an entry script to the
 * card, then call the loader or the registry and compare the result, the app info or the log. A
 * package counts as valid only when its manifest passes, its script exists and its folder bears
 * its id, and the registry tests break one of these at a time.
 */
#include "lib/js_app/js_app.h"

#include <string>

#include "lib/daxo/daxo.h"
#include "tests/unit/harness/json_files.h"
#include "tests/unit/harness/kernel.h"

namespace {

using test::write_file;
using test::write_json;

using OwnedApp = daxo::Owned<JsApp, js_app_free>;
using OwnedManifest = daxo::Owned<JsAppManifest, js_app_manifest_free>;

// The closing brace is left out so that manifest_with can append members before it adds the brace.
constexpr char kManifest[] =
    "{'format_version':1,'id':'demo','name':'Demo','version':'1.2.3','api_version':'27.0.0'";

/// The manifest with `extra` members added, exactly `size` bytes long when `size` is given.
std::string manifest_with(const std::string& extra = "", size_t size = 0) {
    std::string text = std::string{kManifest} + extra;
    // One byte is kept for the brace: 100 characters padded to 512 get 411 spaces. The test also
    // keeps the unsigned subtraction from wrapping, and a size of 0 adds nothing.
    if (size > text.size() + 1) text += std::string(size - text.size() - 1, ' ');
    return text + "}";
}

void put_app(const std::string& folder, const std::string& manifest) {
    write_json("/ext/user_assets/" + folder + "/appmeta/manifest.json", manifest);
    write_file("/ext/user_assets/" + folder + "/scripts/main.js", "");
}

struct JsAppPackage : testing::Test {
    /// Loads the package of the folder; the info is that of the loaded app.
    bool load(const std::string& folder) {
        // Each load starts with a fresh app, and the reset frees the one before. When loading
        // fails, the && skips js_app_get_info, so info still holds the values of an earlier load
        // and must not be read.
        app.reset(js_app_alloc());
        const std::string path = "/ext/user_assets/" + folder;
        return js_app_load_from_directory(app, path.c_str()) && js_app_get_info(app, &info);
    }

    std::vector<std::string> listed() {
        std::vector<std::string> ids;
        // The lambda captures nothing so that it can serve as a C callback; the vector reaches it
        // through the context pointer.
        js_app_registry_list_apps(
            [](const JsAppInfo* info, void* context) {
                static_cast<std::vector<std::string>*>(context)->emplace_back(info->manifest.id);
            },
            &ids);
        return ids;
    }

    Storage* storage = test::start_storage();
    OwnedApp app;
    JsAppInfo info{};
};

TEST_F(JsAppPackage, LoadsAManifestUpTo512Bytes) {
    put_app("demo", manifest_with(",'description':'d'", kJsAppManifestMaxSize));
    ASSERT_TRUE(load("demo"));
    EXPECT_STREQ(info.manifest.name, "Demo");
    EXPECT_STREQ(info.manifest.description, "d");
    EXPECT_STREQ(info.manifest.author, "");
    EXPECT_EQ(info.manifest.version.major, 1u);
    EXPECT_EQ(info.manifest.version.patch, 3u);
    // The manifest names no heap size, so this is the default of 128 KiB.
    EXPECT_EQ(info.manifest.heap_size, 131072u);
    EXPECT_FALSE(info.manifest.is_debug);
    EXPECT_STREQ(info.path.entry, "/ext/user_assets/demo/scripts/main.js");
    EXPECT_STREQ(info.path.icon.front,
                 "/ext/apps_assets/shared/images/unknown_app_front_8x8.image");

    // An icon of its own takes the place of the shared one.
    write_file("/ext/user_assets/demo/appmeta/icon_back_11x11.png", "png");
    ASSERT_TRUE(load("demo"));
    EXPECT_STREQ(info.path.icon.back, "/ext/user_assets/demo/appmeta/icon_back_11x11.png");

    // One more space is the only change, so size alone causes the refusal.
    put_app("demo", manifest_with(",'description':'d'", kJsAppManifestMaxSize + 1));
    EXPECT_FALSE(load("demo"));
    EXPECT_TRUE(test::wait_for_console("appmeta/manifest.json is too big"));
}

TEST_F(JsAppPackage, ChecksEachManifestField) {
    struct Case {
        std::string manifest;
        bool is_valid;
        size_t heap_size;
    };
    // A fraction is cut off before the conversion: 1.9 KiB gives 1024 bytes. 512 is the highest
    // accepted size, with 0 and 513 refused. The heap size in refused rows is not compared.
    const Case cases[] = {
        {manifest_with(",'heap_size_kib':1.9"), true, 1024},
        {manifest_with(",'heap_size_kib':512,'debug':true"), true, 512 * 1024},
        {manifest_with(",'heap_size_kib':0"), false, 0},
        {manifest_with(",'heap_size_kib':513"), false, 0},
        {manifest_with(",'heap_size_kib':'64'"), false, 0},
        {"{'format_version':1,'id':'demo','name':'Demo','version':'1.0.0'}", false, 0},
        {"{'format_version':1,'id':'demo','name':'Demo','version':'one','api_version':'1.0.0'}",
         false, 0},
        {"{'id':'demo','name':'Demo','version':'1.0.0','api_version':'1.0.0'}", false, 0},
        {"['demo']", false, 0},
        // An unknown format only warns.
        {"{'format_version':2,'id':'demo','name':'Demo','version':'1.0.0','api_version':'1.0.0'}",
         true, 131072},
    };
    for (const Case& c : cases) {
        put_app("demo", c.manifest);
        EXPECT_EQ(load("demo"), c.is_valid) << c.manifest;
        if (c.is_valid) {
            EXPECT_EQ(info.manifest.heap_size, c.heap_size) << c.manifest;
        }
    }
    EXPECT_TRUE(test::wait_for_console("Unknown format version: 2"));
    EXPECT_TRUE(test::wait_for_console("Missing or invalid value: heap_size_kib"));
}

TEST_F(JsAppPackage, TheRegistryListsValidPackagesOnly) {
    EXPECT_TRUE(listed().empty());
    put_app("demo", manifest_with());
    put_app("other", manifest_with());  // Its folder is not named after its id.
    // The first "demo" in the text is the id, as the name is written "Demo". Folder and id
    // therefore agree, and only the absent main.js keeps this package off the list.
    write_json("/ext/user_assets/noentry/appmeta/manifest.json",
               manifest_with().replace(manifest_with().find("demo"), 4, "noentry"));
    write_file("/ext/user_assets/loose.txt", "");
    EXPECT_EQ(listed(), std::vector<std::string>{"demo"});

    EXPECT_EQ(OwnedApp{js_app_registry_get_app("other")}.get(), nullptr);
    // The path leads back to the valid demo folder, so it is the form of the name that must be
    // refused.
    EXPECT_EQ(OwnedApp{js_app_registry_get_app("../user_assets/demo")}.get(), nullptr);
    EXPECT_NE(OwnedApp{js_app_registry_get_app("demo")}.get(), nullptr);
}

TEST_F(JsAppPackage, UninstallRemovesOnlyAValidPackage) {
    put_app("other", manifest_with());
    EXPECT_EQ(js_app_registry_uninstall_app("other"), JsAppRegistryAppUninstallResultNotFound);
    EXPECT_TRUE(test::read_file("/ext/user_assets/other/scripts/main.js"));
    // Taken as a folder name, this would point at /ext itself.
    EXPECT_EQ(js_app_registry_uninstall_app(".."), JsAppRegistryAppUninstallResultNotFound);

    put_app("demo", manifest_with());
    EXPECT_EQ(js_app_registry_uninstall_app("demo"), JsAppRegistryAppUninstallResultOk);
    EXPECT_FALSE(test::read_file("/ext/user_assets/demo/appmeta/manifest.json"));
    EXPECT_EQ(js_app_registry_uninstall_app("demo"), JsAppRegistryAppUninstallResultNotFound);
}

}  // namespace
