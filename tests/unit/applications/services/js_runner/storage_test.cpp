#include <gmock/gmock.h>

#include "lib/toolbox/json.h"
#include "tests/unit/applications/services/js_runner/script.h"

namespace {

using testing::HasSubstr;

constexpr char kFile[] = "/ext/apps_data/jsrunner/test.app.localstorage.json";

TEST(JsLocalStorage, KeepsStringsInTheAppsFile) {
    test::Script script;
    EXPECT_EQ(script.eval("localStorage.getItem('missing')"), "null\n");
    EXPECT_TRUE(test::wait_for_console("Failed to open file: \"/ext/apps_data/jsrunner/"
                                       "test.app.localstorage.json\"."));
    EXPECT_EQ(test::read_file(kFile), "{\n\t\"format_version\":\t1,\n\t\"data\":\t{\n\t}\n}");
    EXPECT_EQ(script.eval("localStorage.setItem('n', 5); localStorage.setItem('s', 'x');"
                          "typeof localStorage.getItem('n') + localStorage.getItem('n')"),
              "string5\n");
    EXPECT_EQ(test::read_file(kFile),
              "{\n\t\"format_version\":\t1,\n\t\"data\":\t{\n\t\t\"n\":\t\"5\",\n"
              "\t\t\"s\":\t\"x\"\n\t}\n}");
    EXPECT_EQ(script.eval("[localStorage.length, localStorage.key(0), localStorage.key(1),"
                          " localStorage.key(-1), localStorage.key(2), localStorage.key('a')]"
                          ".join()"),
              "2,n,s,,,\n");
    EXPECT_EQ(script.eval("localStorage.removeItem('n'); localStorage.removeItem('none');"
                          "localStorage.length"),
              "1\n");
}

TEST(JsLocalStorage, WritesWhatTheJsonPrinterWould) {
    test::Script script;
    script.eval("localStorage.clear(); localStorage.setItem('q\"\\\\/\\n\\t\\x01\\x7f\u00e9', "
                "'v\\b\\f\\r\\x1f');"
                "localStorage.setItem('', '')");
    const JsonDocument root{cJSON_CreateObject()};
    cJSON_AddNumberToObject(root, "format_version", 1);
    cJSON* data = cJSON_AddObjectToObject(root, "data");
    cJSON_AddItemToObject(data, "", cJSON_CreateString(""));
    cJSON_AddItemToObject(data, "q\"\\/\n\t\x01\x7f\u00e9", cJSON_CreateString("v\b\f\r\x1f"));
    const JsonText text{cJSON_Print(root)};
    EXPECT_EQ(test::read_file(kFile), std::string(text));
}

TEST(JsLocalStorage, TakesOnlyStringsOfAFirstVersionFile) {
    // The store is read once per app thread, so each file gets a new one.
    std::optional<test::Script> script{std::in_place};
    test::write_file(kFile,
                     R"({"format_version": 1, "data": {"a": "x", "b": 3, "c": {"d": "y"}}})");
    EXPECT_EQ(script->eval("[localStorage.length, String(localStorage.getItem('b'))].join()"),
              "1,null\n");
    script.reset();
    script.emplace();
    test::write_file(kFile, R"({"format_version": 2, "data": {"a": "x"}})");
    EXPECT_EQ(script->eval("localStorage.length"), "0\n");
    EXPECT_TRUE(test::wait_for_console("Wrong version"));
    EXPECT_THAT(*test::read_file(kFile), HasSubstr("\"format_version\":\t1"));
    // Nested deeper than a value of the wrong kind goes, it is no store at all.
    script.reset();
    script.emplace();
    test::write_file(kFile, R"({"format_version": 1, "data": {"a": "x", "c": {"d": ["y"]}}})");
    EXPECT_EQ(script->eval("localStorage.length"), "0\n");
    EXPECT_EQ(test::read_file(kFile), "{\n\t\"format_version\":\t1,\n\t\"data\":\t{\n\t}\n}");
}

TEST(JsLocalStorage, NeverOverwritesAFileThatItCannotRead) {
    // A folder where the file belongs cannot be opened as one, and must stay.
    test::Script script;
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    storage_simply_remove(storage, kFile);
    ASSERT_TRUE(storage_simply_mkpath(storage, kFile));
    ASSERT_TRUE(storage_dir_exists(storage, kFile));
    EXPECT_EQ(script.eval("try { localStorage.setItem('a', 'b') } catch (e) { e.message }"),
              "Local storage database cannot be saved\n");
    EXPECT_TRUE(storage_dir_exists(storage, kFile));
}

TEST(JsLocalStorage, ChecksItsArgumentsFirst) {
    test::Script script;
    for (const auto& [call, error] : std::vector<std::pair<std::string, std::string>>{
             {"localStorage.getItem()", "TypeError: At least 1 arguments required"},
             {"localStorage.key()", "TypeError: At least 1 arguments required"},
             {"localStorage.setItem('a')", "TypeError: At least 2 arguments required"},
             {"localStorage.getItem.call({}, 'a')", "TypeError: Invalid \"this\" value"},
             {"localStorage.setItem('a', Symbol())", "TypeError: cannot convert symbol to string"},
         }) {
        EXPECT_EQ(script.eval(call), "E:" + error + "\n") << call;
    }
}

}  // namespace
