/*
 * Checks how a JSON settings file is opened, read with fallbacks, changed and saved. A config is
 * allocated, opened on a path, read or written member by member, and freed; the free saves what
 * changed and returns the status of that. The "single" calls do the whole round for one member.
 * Each test compares the statuses and then the file's text.
 */
#include "lib/toolbox/json_config.h"

#include "lib/toolbox/json.h"
#include "tests/unit/harness/json_files.h"
#include "tests/unit/harness/kernel.h"

namespace {

using test::read_json;
using test::write_file;
using test::write_json;

constexpr char kPath[] = "/ext/config.json";
constexpr char kCopyPath[] = "/ext/config.json.new";

struct ToolboxJsonConfig : testing::Test {
    Storage* storage = test::start_storage();
};

TEST_F(ToolboxJsonConfig, AnUnusableFileIsRebuiltFromDefaults) {
    // Besides broken text there are valid roots that are not objects, an object made too long by
    // its trailing spaces, and one that nests too deep. The last has a good volume of 7, but the
    // whole file is dropped and the fallback 5 is used.
    for (const std::string& content :
         {std::string{}, std::string{"not json"}, std::string{"[1]"}, std::string{"7"},
          std::string(5000, '['), "{}" + std::string(kJsonMaxTextSize, ' '),
          std::string{R"({"volume":7,"x":[[0]]})"}}) {
        write_file(kPath, content);
        storage_common_remove(storage, kCopyPath);  // It would stand in for the file.
        JsonConfig* config = json_config_alloc();
        EXPECT_EQ(json_config_open(config, kPath), JsonConfigStatusMissing);
        int volume = 0;
        const int fallback = 5;
        // Missing does not mean that there is no value: the fallback is both handed out and kept
        // for the save.
        EXPECT_EQ(json_config_read_int(config, "volume", &volume, &fallback),
                  JsonConfigStatusMissing);
        EXPECT_EQ(volume, 5);
        EXPECT_EQ(json_config_free(config), JsonConfigStatusOk);
        EXPECT_EQ(read_json(kPath), "{'volume':5}");
    }
}

TEST_F(ToolboxJsonConfig, AMemberOfTheWrongKindCostsOnlyThatMember) {
    // One level less of nesting than in the last text above, so the file is taken and 'x'
    // survives.
    write_json(kPath, "{'volume':7,'x':[0]}");
    JsonConfig* config = json_config_alloc();
    EXPECT_EQ(json_config_open(config, kPath), JsonConfigStatusOk);
    int volume = 0;
    EXPECT_EQ(json_config_read_int(config, "volume", &volume, nullptr), JsonConfigStatusOk);
    EXPECT_EQ(volume, 7);
    EXPECT_EQ(json_config_free(config), JsonConfigStatusOk);
    EXPECT_EQ(read_json(kPath), "{'volume':7,'x':[0]}");
}

TEST_F(ToolboxJsonConfig, OnlyAChangeRewritesTheFile) {
    write_json(kPath, "{'Volume': 0.5, 'name': 3}");
    float volume = 0;
    // The lookup ignores case, so "volume" finds 'Volume'.
    EXPECT_EQ(json_config_read_single_number(kPath, "volume", &volume, nullptr),
              JsonConfigStatusOk);
    EXPECT_EQ(json_config_read_single_number(kPath, "other", &volume, nullptr),
              JsonConfigStatusMissing);
    // Without a fallback, a missing member leaves the variable as it was.
    EXPECT_EQ(volume, 0.5f);
    // The spaces are still there, which a rewrite would have dropped, as the last text of this
    // test shows.
    EXPECT_EQ(read_json(kPath), "{'Volume': 0.5, 'name': 3}");

    JsonConfig* config = json_config_alloc();
    EXPECT_EQ(json_config_open(config, kPath), JsonConfigStatusOk);
    const daxo::String name;
    // The stored name is the number 3, so it counts as missing and "desk" replaces it. The next
    // read finds "desk" and ignores its own fallback.
    EXPECT_EQ(json_config_read_str(config, "name", name, "desk"), JsonConfigStatusMissing);
    EXPECT_EQ(json_config_read_str(config, "name", name, "other"), JsonConfigStatusOk);
    EXPECT_EQ(name.view(), "desk");
    json_config_write_bool(config, "on", true);
    EXPECT_EQ(json_config_free(config), JsonConfigStatusOk);
    EXPECT_EQ(json_config_write_single_int(kPath, "volume", 1), JsonConfigStatusOk);
    // Writing "volume" removed 'Volume' and put the new member at the end, so the two spellings do
    // not stand side by side.
    EXPECT_EQ(read_json(kPath), "{'name':'desk','on':true,'volume':1}");
}

TEST_F(ToolboxJsonConfig, StorageErrorsReachTheCaller) {
    float volume = 0;
    const float fallback = 2;
    // The folder does not exist, so saving the fallback fails, but the caller still gets the value
    // 2.
    EXPECT_EQ(json_config_read_single_number("/ext/no/c.json", "volume", &volume, &fallback),
              JsonConfigStatusError);
    EXPECT_EQ(volume, 2);
    EXPECT_EQ(json_config_write_single_str("/bkp/c.json", "name", ""), JsonConfigStatusError);

    JsonConfig* config = json_config_alloc();
    EXPECT_EQ(json_config_open(config, kPath), JsonConfigStatusMissing);
    storage_common_remove(storage, kPath);
    // A folder now stands where the file should go. The open was fine, so the free is the first
    // call that can report the failure.
    storage_common_mkdir(storage, kPath);
    EXPECT_EQ(json_config_free(config), JsonConfigStatusError);
}

}  // namespace
