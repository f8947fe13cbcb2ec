/*
 * Checks the storage that joins an app's schema to its file of saved values. Opening it reads the
 * schema and reports a status; loading then fills the values from the file, or writes the defaults
 * when there is none. Import and export move the same values as documents, and a save puts them in
 * the file. A schema with a higher version than the file makes the next load start again from the
 * defaults.
 */
#include "lib/js_app/settings_storage.h"

#include "lib/daxo/daxo.h"
#include "tests/unit/harness/json_files.h"
#include "tests/unit/harness/kernel.h"

namespace {

using test::read_json;
using test::write_json;

// The schema belongs to the package, while the values lie outside it in a file named after the
// app's id. The id "demo" passed in open() must match both paths.
constexpr char kSchemaPath[] = "/ext/user_assets/demo/appmeta/settings.json";
constexpr char kValuesPath[] = "/ext/apps_data/jsrunner/demo.settings.json";

// Every type, a group among them, and a string slot of 16 bytes between a bool and an int.
constexpr char kSchema[] =
    "{'format_version':1,'version':1,'fields':{"
    "'on':{'label':'On','type':'boolean','default':true},"
    "'name':{'label':'Name','type':'string','default':'Ada','max_length':10},"
    "'level':{'label':'Level','type':'integer','default':10,'min':0,'max':20},"
    "'mode':{'label':'Mode','type':'enum','default':'b','options':["
    "{'value':'a','label':'A'},{'value':'b','label':'B'}]},"
    "'look':{'label':'Look','type':'group','fields':{"
    "'tint':{'label':'Tint','type':'color','default':'#13f562'},"
    "'wake':{'label':'Wake','type':'time','default':'07:30'},"
    "'place':{'label':'Place','type':'geolocation','default':{'mode':'auto','name':'Home'}}}}}}";

// Compared as whole text, so the order of the fields counts as well as their values. The colour is
// in upper case here though the schema has it in lower case, because it is written back by the
// formatter. A change to kSchema needs the same change here.
constexpr char kDefaults[] =
    "{'version':1,'values':{'on':true,'name':'Ada','level':10,'mode':'b','look':{'tint':'#13F562',"
    "'wake':'07:30','place':{'mode':'auto','name':'Home'}}}}";

/// The document without the layout that the provider gives it.
std::string compact(const daxo::String& document) {
    std::string text{document.view()};
    // Spaces stay, because they could be part of a value.
    std::erase_if(text, [](char c) { return c == '\t' || c == '\n'; });
    return text;
}

struct SettingsStorage : testing::Test {
    using Owned = daxo::Owned<JsAppSettingsStorage, js_app_settings_storage_free>;

    Owned open(JsAppSettingsStorageStatus expected = JsAppSettingsStorageStatusOk) {
        // Starts with a value that no test expects, so a call that fails to set the status is
        // noticed.
        JsAppSettingsStorageStatus status = JsAppSettingsStorageStatusesCount;
        Owned storage{js_app_settings_storage_alloc("demo", &status)};
        EXPECT_EQ(status, expected);
        // A storage must come back exactly when the status is Ok; with any other status the
        // pointer has to be null.
        EXPECT_EQ(storage.get() != nullptr, expected == JsAppSettingsStorageStatusOk);
        return storage;
    }

    Storage* storage = test::start_storage();
};

TEST_F(SettingsStorage, AFreshAppGetsEveryDefaultInItsFile) {
    write_json(kSchemaPath, kSchema);
    const Owned settings = open();
    ASSERT_TRUE(js_app_settings_storage_load(settings));
    EXPECT_EQ(read_json(kValuesPath), kDefaults);

    // Slots are 8-byte aligned: the string of 10 takes 16 bytes, so the int lies at 24.
    const auto& root = std::get<SettingProviderStructInterface>(
        js_app_settings_storage_get_root(settings)->interface);
    ASSERT_EQ(root.inner_settings_count, 5u);
    // The boolean takes a whole slot, bytes 0 to 7, so the string begins at 8.
    EXPECT_EQ(root.inner_settings[1].field_offset, 8u);
    EXPECT_EQ(root.inner_settings[2].field_offset, 24u);
    // The group "look" counts as one setting of the root, the last of five, and leads back to its
    // node in the schema.
    EXPECT_EQ(js_app_settings_storage_get_node(&root.inner_settings[4])->type,
              JsAppSettingsNodeTypeGroup);
}

TEST_F(SettingsStorage, DocumentsGoInAndOutAndAHigherVersionResets) {
    write_json(kSchemaPath, kSchema);
    Owned settings = open();
    ASSERT_TRUE(js_app_settings_storage_load(settings));
    std::string changed =
        "{\"version\":1,\"values\":{\"level\":13,\"look\":{\"place\":{\"mode\":\"fixed\","
        "\"name\":\"Pier\",\"lat\":1.5,\"lon\":-2}}}}";
    // Members left out take their defaults, which the import reports.
    EXPECT_FALSE(js_app_settings_storage_import(settings, changed.data(), changed.size()));
    // The false result above does not mean that the document was dropped: level 13 and the fixed
    // place were taken over, as the export shows.
    ASSERT_TRUE(js_app_settings_storage_save(settings));
    daxo::String exported;
    ASSERT_TRUE(js_app_settings_storage_export(settings, exported));
    EXPECT_NE(compact(exported).find("\"level\":13"), std::string_view::npos);
    EXPECT_NE(
        compact(exported).find("{\"mode\":\"fixed\",\"name\":\"Pier\",\"lat\":1.5,\"lon\":-2}"),
        std::string_view::npos);

    // Fixed without its coordinates fails the check and falls back.
    const std::string broken =
        "{\"version\":1,\"values\":{\"look\":{\"place\":{\"mode\":\"fixed\",\"name\":\"X\"}}}}";
    EXPECT_FALSE(js_app_settings_storage_import(settings, broken.data(), broken.size()));
    ASSERT_TRUE(js_app_settings_storage_export(settings, exported));
    // The place falls back as a whole, so the name "X" is gone along with the mode.
    EXPECT_NE(compact(exported).find("{\"mode\":\"auto\",\"name\":\"Home\"}"),
              std::string_view::npos)
        << compact(exported);

    std::string newer = kSchema;
    // The search text begins with a quote, so it passes over 'format_version':1 and finds the
    // schema's own version. The 11 is the length of the text replaced.
    newer.replace(newer.find("'version':1"), 11, "'version':2");
    write_json(kSchemaPath, newer);
    // The storage is opened anew to take in the changed schema. The file still holds level 13 from
    // the save under version 1, and the load has to discard it.
    settings = open();
    ASSERT_TRUE(js_app_settings_storage_load(settings));
    std::string defaults = kDefaults;
    defaults.replace(defaults.find("'version':1"), 11, "'version':2");
    EXPECT_EQ(read_json(kValuesPath), defaults);
}

TEST_F(SettingsStorage, SchemaFilesThatGiveNoStorage) {
    open(JsAppSettingsStorageStatusSchemaMissing);
    write_json(kSchemaPath, "");
    // An empty file counts as an invalid schema, not as a missing one.
    open(JsAppSettingsStorageStatusSchemaInvalid);
    EXPECT_TRUE(test::wait_for_console("Schema file " + std::string{kSchemaPath} + " is empty"));
    write_json(kSchemaPath, "{'format_version':1}");
    open(JsAppSettingsStorageStatusSchemaInvalid);

    // A valid schema padded past 16 KiB is refused before it is read.
    write_json(kSchemaPath, std::string{kSchema} + std::string(16 * 1024, ' '));
    open(JsAppSettingsStorageStatusSchemaInvalid);
    EXPECT_TRUE(test::wait_for_console(" is too big"));
}

}  // namespace
