/*
 * Checks the provider that moves a C++ struct to and from a versioned JSON file by means of a
 * table of its fields. The tables here cover the field types, with their defaults and checks; the
 * tests write a file, load it into a struct and compare both the struct and what the file holds
 * afterwards. A refused value is replaced by its default and the file repaired, while a save with
 * an invalid value writes nothing. Older files first go through the migration steps, and documents
 * take the same path without a file.
 */
#include "lib/setting_provider/setting_provider.h"

#include "lib/toolbox/color.h"
#include "lib/toolbox/json.h"
#include "sim/device.h"
#include "tests/unit/harness/json_files.h"
#include "tests/unit/harness/kernel.h"

namespace {

using test::read_file;
using test::read_json;
using test::write_json;

// The provider is given /data/settings.json, which leads to this file for the test's thread; the
// tests read and write it here under its full path.
constexpr char kPath[] = "/ext/apps_data/test/settings.json";

enum Mode : uint8_t { ModeAuto, ModeManual };
// The position of a name is the enum value it stands for, so the order must follow that of Mode.
constexpr const char* kModeNames[] = {"auto", "manual"};

struct Basic {
    Mode mode;
    int level;
};

constexpr std::array kBasicFields = {
    setting::enumeration("mode", &Basic::mode, kModeNames, ModeAuto),
    setting::integer("level", &Basic::level, 50, setting::in_range<0, 100>),
};
constexpr auto kBasic = setting::root(kBasicFields);

struct Hours {
    int from, to;
};

struct Alarm {
    Mode mode;
    Hours hours;
};

struct Full {
    bool is_on;
    float gain;
    // Room for four characters and the terminating zero: "1234" fits, "tells" does not.
    char secret[5];
    Color tint;
    Hours hours;
    Alarm alarm;
    int place;
};

struct ColorText {
    static bool serialize(const Color& color, DaxoString* text) {
        daxo_string_printf(text, "#%02X%02X%02X", color.r, color.g, color.b);
        // The text has no place for alpha, so a colour that is not opaque is refused here;
        // otherwise it would come back from the file as a different one.
        return color.a == 255;
    }
    static bool deserialize(const char* text, Color& color) {
        return color_parse_hex_string(text, &color);
    }
    static void make_default(Color& color) { color = color_hex_to_rgb(0x112233); }
};

struct PlaceJson {
    static bool serialize(const int& place, cJSON* object) {
        // A negative place stops at the first condition and adds nothing to the object, which
        // makes the save fail.
        return place >= 0 && cJSON_AddNumberToObject(object, "x", place);
    }
    static bool deserialize(const cJSON* item, int& place) {
        const cJSON* x = cJSON_GetObjectItem(item, "x");
        // Without an "x" the place is left as it was, and the null pointer returned as false tells
        // the provider to use the default.
        if (x) place = x->valueint;
        return x;
    }
};

// Looks at the pair as a whole: 20 and 3 are each acceptable hours, but not in this order.
bool is_ordered(const Hours& hours) {
    return hours.from <= hours.to;
}

constexpr int kDefaultPlace = 7;
constexpr std::array kHoursFields = {
    setting::integer("from", &Hours::from, 9),
    setting::integer("to", &Hours::to, 17),
};
constexpr auto kAlarmTag = setting::enumeration("mode", &Alarm::mode, kModeNames, ModeAuto);
// Chosen by the value of the tag: ModeAuto takes the first entry, which adds no fields, and
// ModeManual the second. As that group has no name, "from" and "to" lie directly beside "mode" in
// the alarm's object.
constexpr std::array kAlarms = {
    setting::root({}),
    setting::group(nullptr, &Alarm::hours, kHoursFields),
};
// The order here is the order in the file, which the tests compare as text. The gain has a check
// of its own, up to 1, and "hours" one over both its members, which the alarm's hours do not have.
constexpr std::array kFullFields = {
    setting::boolean("on", &Full::is_on, true),
    setting::number("gain", &Full::gain, 0.5f, [](auto*, float gain) { return gain <= 1; }),
    setting::text("secret", &Full::secret, "none"),
    setting::custom<ColorText>("tint", &Full::tint),
    setting::group("hours", &Full::hours, kHoursFields, setting::whole<is_ordered>),
    setting::one_of("alarm", &Full::alarm, kAlarmTag, kAlarms),
    setting::raw<PlaceJson>("place", &Full::place, kDefaultPlace),
};
constexpr auto kFull = setting::root(kFullFields);

constexpr char kFullDefaults[] =
    "{'version':1,'values':{'on':true,'gain':0.5,'secret':'none','tint':'#112233',"
    "'hours':{'from':9,'to':17},'alarm':{'mode':'auto'},'place':{'x':7}}}";
constexpr char kFullChanged[] =
    "{'version':1,'values':{'on':false,'gain':0.25,'secret':'1234','tint':'#ABCDEF',"
    "'hours':{'from':1,'to':2},'alarm':{'mode':'manual','from':3,'to':4},'place':{'x':8}}}";
// Each value differs from its default, so a field that is skipped on the way in or out shows up in
// the comparison.
constexpr Full kChanged{
    false, 0.25f, "1234", color_hex_to_rgb(0xABCDEF), {1, 2}, {ModeManual, {3, 4}}, 8};

struct Settings : testing::Test {
    // Replaces the provider, as a program with another settings version would have it; the
    // previous one is freed.
    void use(int version, std::span<const SettingProviderMigration> migrations = {}) {
        provider.reset(setting_provider_alloc("/data/settings.json", version, migrations.data(),
                                              migrations.size()));
    }

    void SetUp() override { use(1); }

    /// Loads a file with this content, and returns what the file holds afterwards.
    std::string after_loading(const std::string& content) {
        write_json(kPath, content);
        // Neither value is a default or valid in full, so a field that the load leaves untouched
        // can be told apart.
        basic = {ModeManual, -1};
        // True even for damaged content, because the load repairs the file or fills it with
        // defaults.
        EXPECT_TRUE(setting_provider_load(provider, &kBasic, &basic));
        return read_json(kPath);
    }

    std::string saved(const Full& full) {
        EXPECT_TRUE(setting_provider_save(provider, &kFull, &full));
        return read_json(kPath);
    }

    daxo::Owned<SettingProvider, setting_provider_free> provider;
    Basic basic{};

    // Runs while the fixture is constructed and so comes before SetUp, which creates the provider.
    Storage* storage = test::start_storage();
};

TEST_F(Settings, EveryTypeHasADefaultAndSurvivesTheFile) {
    Full full{};
    // There is no file yet, so the load fills the struct with defaults and writes them out as
    // well.
    EXPECT_TRUE(setting_provider_load(provider, &kFull, &full));
    EXPECT_EQ(read_json(kPath), kFullDefaults);
    EXPECT_EQ(saved(full), kFullDefaults);

    EXPECT_EQ(saved(kChanged), kFullChanged);
    EXPECT_TRUE(setting_provider_load(provider, &kFull, &full));
    // Without a struct only the file is reset. The one in memory keeps the changed values, as the
    // save after it proves.
    EXPECT_TRUE(setting_provider_reset(provider, &kFull, nullptr));
    EXPECT_EQ(read_json(kPath), kFullDefaults);
    EXPECT_EQ(saved(full), kFullChanged);

    EXPECT_TRUE(setting_provider_reset(provider, &kFull, &full));
    EXPECT_EQ(saved(full), kFullDefaults);
}

TEST_F(Settings, EveryTypeFallsBackFromARefusedValue) {
    // The first row has a wrong JSON type for each field. The second has the right types, but
    // values that the checks refuse: a gain above 1, a secret one character too long, an unknown
    // colour and mode, hours out of order, and a place without "x".
    for (const std::string values :
         {"'on':0,'gain':'x','secret':1,'tint':1,'hours':[],'alarm':2,'place':3",
          "'on':true,'gain':1.5,'secret':'tells','tint':'red','hours':{'from':20,'to':3},"
          "'alarm':{'mode':'never','from':1},'place':{}"}) {
        write_json(kPath, "{'version':1,'values':{" + values + "}}");
        // Starts from values that are not defaults, so the defaults saved below can only come from
        // the load.
        Full full = kChanged;
        EXPECT_TRUE(setting_provider_load(provider, &kFull, &full));
        EXPECT_EQ(read_json(kPath), kFullDefaults);
        EXPECT_EQ(saved(full), kFullDefaults);
    }
    EXPECT_TRUE(test::wait_for_console("Invalid \"place\" raw value."));
    // A refused text must not be quoted in the log, since it may be a secret; a refused int is
    // quoted, as the next test shows.
    EXPECT_EQ(test::console().find("tells"), std::string::npos);
}

TEST_F(Settings, ARepairKeepsUnknownKeysAndASaveDropsThem) {
    // The key "MODE" is accepted for "mode" whatever its case, so the repair adds no second key
    // and changes only the level, from 500 to 50. The save below then writes the table's own
    // spelling.
    EXPECT_EQ(after_loading("{'version':1,'values':{'level':500,'MODE':'manual','x':1},'y':2}"),
              "{'version':1,'values':{'level':50,'MODE':'manual','x':1},'y':2}");
    EXPECT_TRUE(test::wait_for_console("Invalid \"level\" int value: \"500\"."));
    EXPECT_TRUE(setting_provider_save(provider, &kBasic, &basic));
    EXPECT_EQ(read_json(kPath), "{'version':1,'values':{'mode':'manual','level':50}}");

    // Names of enum values, unlike keys, must match in case, so "Manual" becomes the default.
    EXPECT_EQ(after_loading("{'version':1,'values':{'mode':'Manual','level':3}}"),
              "{'version':1,'values':{'mode':'auto','level':3}}");
    // The spaces would disappear if the file were written again, so an identical text shows that
    // it was left alone.
    const char sound[] = "{'version': 1, 'values': {'mode': 'auto', 'level': 3}}";
    EXPECT_EQ(after_loading(sound), sound) << "a sound file is not rewritten";
}

TEST_F(Settings, AnUnusableOrNewerFileGivesDefaults) {
    // Lacks the outer closing brace, which makes it a damaged file by itself and lets the longer
    // cases add to it.
    const std::string start = "{'version':1,'values':{'level':3}";
    for (const std::string& content : std::vector<std::string>{
             "", start, "[]", "{'version':'1','values':{}}", "{'version':1,'values':[]}",
             "{'version':2,'values':{'level':3}}", start + "}" + std::string(kJsonMaxTextSize, ' '),
             start + ",'x':" + std::string(2000, '[') + std::string(2000, ']') + "}"}) {
        // The level of 3 is not rescued from any of these files, even where it could be read: the
        // content is dropped as a whole.
        EXPECT_EQ(after_loading(content), "{'version':1,'values':{'mode':'auto','level':50}}");
        EXPECT_TRUE(basic.mode == ModeAuto && basic.level == 50);
    }
    EXPECT_TRUE(test::wait_for_console("Stored version: v2 is newer than supported: v.1."));
}

TEST_F(Settings, AnInvalidValueIsNotSaved) {
    // Puts a valid file in place, which the failing saves below must leave as it is.
    saved(kChanged);
    // Each function spoils one field of a fresh copy. The secret loses its terminating zero, the
    // hours become 1 to 0, and the mode gets a number without a name.
    for (const auto spoil : std::initializer_list<void (*)(Full&)>{
             [](Full& full) { full.gain = 2; }, [](Full& full) { full.secret[4] = 'x'; },
             [](Full& full) { full.tint.a = 0; }, [](Full& full) { full.hours.to = 0; },
             [](Full& full) { full.alarm.mode = Mode(200); },
             [](Full& full) { full.place = -1; }}) {
        Full full = kChanged;
        spoil(full);
        EXPECT_FALSE(setting_provider_save(provider, &kFull, &full));
        EXPECT_EQ(read_json(kPath), kFullChanged);
    }
    EXPECT_TRUE(setting_provider_validate(&kFull, &kChanged));
    basic.level = 101;
    EXPECT_FALSE(setting_provider_validate(&kBasic, &basic));
    EXPECT_FALSE(setting_provider_save(provider, &kBasic, &basic));
}

TEST_F(Settings, AFileThatCannotBeWrittenStillGivesDefaults) {
    // A folder at the path of the file makes each attempt to write the file fail.
    storage_common_mkdir(storage, kPath);
    EXPECT_FALSE(setting_provider_load(provider, &kBasic, &basic));
    // The load reports the failed write, but the struct can be used all the same.
    EXPECT_EQ(basic.level, 50);
    EXPECT_FALSE(setting_provider_save(provider, &kBasic, &basic));
    EXPECT_TRUE(test::wait_for_console("Failed to open file for write"));
}

/// Version 1 had "tenths" where later ones have "level".
bool scale_tenths(SettingProvider* provider) {
    static constexpr auto kTenths = setting::integer("tenths", &Basic::level, 5);
    // The table read here does not cover the mode, so this value stays as set and is saved with
    // the level. That is why a migrated file ends up as "manual".
    Basic basic{ModeManual};
    setting_provider_load(provider, &kTenths, &basic);
    basic.level *= 10;
    // The save applies the checks of the new table: 7 tenths become 70 and pass, while 11 become
    // 110, above the limit of 100, and the false returned ends the migration.
    return setting_provider_save(provider, &kBasic, &basic);
}

bool add_one(SettingProvider* provider) {
    // A migration is a plain function without access to the fixture, so it fetches the storage
    // itself.
    const daxo::Record<Storage> storage{RECORD_STORAGE};
    char file[64];
    storage_simply_read_entire_file(storage, kPath, file, sizeof(file));
    EXPECT_TRUE(strstr(file, "tenths")) << "the file is written after the last step only";

    Basic basic;
    // Reads what the step before has saved, although the file on the card still has the old
    // content; the provider keeps the result between steps.
    setting_provider_load(provider, &kBasic, &basic);
    ++basic.level;
    return setting_provider_save(provider, &kBasic, &basic);
}

TEST_F(Settings, AnOldFileGoesThroughEveryMigrationOrGivesDefaults) {
    // The number is the version that a step leads to. The steps are listed out of order on
    // purpose, as they must be found by that number: 7 becomes 70 in the step to 2, then 71 in the
    // step to 3.
    static constexpr SettingProviderMigration kSteps[] = {{3, add_one}, {2, scale_tenths}};
    use(3, kSteps);
    EXPECT_EQ(after_loading("{'version':1,'values':{'tenths':7}}"),
              "{'version':3,'values':{'mode':'manual','level':71}}");
    EXPECT_EQ(basic.level, 71);

    EXPECT_EQ(after_loading("{'version':1,'values':{'tenths':11}}"),
              "{'version':3,'values':{'mode':'auto','level':50}}");
    EXPECT_TRUE(test::wait_for_console("Migration from: v.1 to: v.2 failed."));

    // The steps to 2 and 3 exist but none leads to 4, so their results are dropped and the
    // defaults are written as version 4.
    use(4, kSteps);
    EXPECT_EQ(after_loading("{'version':1,'values':{'tenths':7}}"),
              "{'version':4,'values':{'mode':'auto','level':50}}");
    EXPECT_TRUE(test::wait_for_console("Missing migration from: v.3 to: v.4."));
}

TEST_F(Settings, AFileNestedDeeperThanAnyTableIsADamagedOne) {
    const auto with_unknown_of_depth = [](size_t depth) {
        return "{'version':1,'values':{'mode':'manual','level':3,'x':" + std::string(depth, '[') +
               std::string(depth, ']') + "}}";
    };
    // The version's object and the values' take two levels.
    const std::string deepest = with_unknown_of_depth(kJsonMaxDepth - 2);
    // At the limit the file is still sound, so it is loaded and not rewritten.
    EXPECT_EQ(after_loading(deepest), deepest);
    EXPECT_TRUE(basic.mode == ModeManual && basic.level == 3);

    // One level more and the whole file is given up, including the mode and level that were valid.
    EXPECT_EQ(after_loading(with_unknown_of_depth(kJsonMaxDepth - 1)),
              "{'version':1,'values':{'mode':'auto','level':50}}");
    EXPECT_TRUE(basic.mode == ModeAuto && basic.level == 50);
    EXPECT_TRUE(test::wait_for_console("Missing or invalid JSON root object."));
}

TEST_F(Settings, DocumentsTravelWithoutAFile) {
    const auto load = [this](std::string_view text) {
        return setting_provider_load_document(provider, &kBasic, text.data(), text.size(), &basic);
    };
    const Basic original{ModeManual, 9};
    const daxo::String text;
    ASSERT_TRUE(setting_provider_save_document(provider, &kBasic, &original, text));
    EXPECT_TRUE(load(text.view()));
    EXPECT_FALSE(load(R"({"version":2,"values":{"mode":"auto","level":1}})"));
    // Only the length leaves out the last brace, which still follows in memory, so the parser must
    // go by the length and not read on.
    EXPECT_FALSE(load(text.view().substr(0, text.view().size() - 1)));
    // Neither the newer version nor the broken text has touched the struct.
    EXPECT_TRUE(basic.mode == ModeManual && basic.level == 9);

    // The document can be read but has a bad level, so the result is false and yet the struct is
    // filled: the mode from the document, the level from its default.
    EXPECT_FALSE(load(R"({"version":1,"values":{"mode":"auto","level":-1}})"));
    EXPECT_TRUE(basic.mode == ModeAuto && basic.level == 50);
    // The exchange of documents must not create the settings file.
    EXPECT_FALSE(read_file(kPath));
}

TEST_F(Settings, ASaveThatFailsOnlyAtTheCloseCountsByWhatTheFileHolds) {
    // More blocks than one save needs, so the fault does not strike while the blocks are being
    // counted.
    constexpr uint64_t kPlenty = 1000;
    saved(kChanged);
    // The first save beside a file makes its copy; those after it write the same blocks.
    ASSERT_TRUE(setting_provider_save(provider, &kFull, &kChanged));
    sim::Card& card = test::device().board.card;
    card.fault = sim::Card::Fault::WriteCrc;
    card.blocks_before_fault = kPlenty;
    ASSERT_TRUE(setting_provider_save(provider, &kFull, &kChanged));

    // The last block of a save is the directory entry, which the close writes: the content is there
    // already, and the same as before.
    card.blocks_before_fault = kPlenty - card.blocks_before_fault - 1;
    EXPECT_TRUE(setting_provider_save(provider, &kFull, &kChanged));
    EXPECT_TRUE(test::wait_for_console("holds what was written"));
}

}  // namespace
