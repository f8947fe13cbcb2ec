#include "lib/toolbox/json.h"

#include "tests/unit/harness/kernel.h"

namespace {

std::string nested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

std::string zeros(size_t count) {
    std::string text = "[0";
    while (--count > 0) text += ",0";
    return text + "]";
}

TEST(ToolboxJson, RefusesWhatWouldExhaustTheStackOrTheHeap) {
    EXPECT_TRUE(json_parse(nested(CJSON_NESTING_LIMIT)));
    EXPECT_FALSE(json_parse(nested(CJSON_NESTING_LIMIT + 1)));
    EXPECT_TRUE(json_parse(zeros(kJsonMaxValues - 1)));
    EXPECT_FALSE(json_parse(zeros(kJsonMaxValues)));
    EXPECT_FALSE(json_parse(R"(["\\",)" + zeros(kJsonMaxValues) + "]"));
    EXPECT_TRUE(json_parse(R"("\")" + std::string(kJsonMaxValues, ',') + '"'));
    EXPECT_FALSE(json_parse("1" + std::string(kJsonMaxTextSize, ' ')));
    EXPECT_FALSE(json_parse(""));
}

TEST(ToolboxJson, TakesAWholeTextOnlyWhenNothingButWhiteSpaceFollowsItsValue) {
    for (const char* whole : {"{}", " {\"a\":1}\r\n", "[1]\t", "\"x\"", "0 "}) {
        EXPECT_TRUE(json_parse_whole(whole)) << whole;
    }
    for (const char* not_whole : {"{}{}", "{},", "[1]]", "\"x\"\"", "0 1", "{} x", ""}) {
        EXPECT_TRUE(json_parse(not_whole) || !*not_whole) << not_whole;
        EXPECT_FALSE(json_parse_whole(not_whole)) << not_whole;
    }
    // A text that is cut off before its terminator is no less whole.
    EXPECT_TRUE(json_parse_whole(std::string_view("[1] [2]", 3)));
}

TEST(ToolboxJson, FindsTheFirstMemberOfAnotherType) {
    static constexpr JsonMember kMembers[] = {
        {"on", JsonType::Bool},    {"count", JsonType::Number}, {"name", JsonType::String, true},
        {"list", JsonType::Array}, {"more", JsonType::Object},
    };
    const auto mistyped = [](const char* text) -> std::string {
        const JsonMember* found = json_find_mistyped(json_parse(text), kMembers);
        return found ? found->name : "";
    };
    EXPECT_EQ(mistyped(R"({"on":true,"count":2,"name":"a","list":[],"more":{},"other":1})"), "");
    EXPECT_EQ(mistyped(R"({"name":null})"), "");
    EXPECT_EQ(mistyped(R"({"on":null})"), "on");
    EXPECT_EQ(mistyped(R"({"on":"true"})"), "on");
    EXPECT_EQ(mistyped(R"({"count":"2"})"), "count");
    EXPECT_EQ(mistyped(R"({"name":["a"]})"), "name");
    EXPECT_EQ(mistyped(R"({"list":{},"more":[]})"), "list");
    EXPECT_EQ(mistyped(R"({"more":[]})"), "more");
    EXPECT_EQ(mistyped(R"(["on"])"), "");
}

TEST(ToolboxJson, PrintsNumbersThatReadBackTheSame) {
    const char text[] = "[0.1,-2147483648,1767225600123,0.12345678901234566]";
    EXPECT_STREQ(JsonText{cJSON_PrintUnformatted(json_parse(text))}.get(), text);
}

}  // namespace
