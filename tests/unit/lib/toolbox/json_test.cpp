/*
 * Tests the limits that the JSON parser puts on depth, number of values and text length, and the
 * helpers around it. Small builders make documents that lie exactly on a limit or one past it. The
 * rest covers texts with something behind their value, the search for members of the wrong type,
 * and numbers that have to survive parsing and printing.
 */
#include "lib/toolbox/json.h"

#include "tests/unit/harness/kernel.h"

namespace {

std::string nested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Makes an array of `count` zeros: 3 gives [0,0,0]. The count must be at least 1, since 0 would
// wrap around at the decrement and the loop would run on.
std::string zeros(size_t count) {
    std::string text = "[0";
    while (--count > 0) text += ",0";
    return text + "]";
}

TEST(ToolboxJson, RefusesWhatWouldExhaustTheStackOrTheHeap) {
    EXPECT_TRUE(json_parse_deep(nested(CJSON_NESTING_LIMIT), CJSON_NESTING_LIMIT));
    EXPECT_FALSE(json_parse_deep(nested(CJSON_NESTING_LIMIT + 1), CJSON_NESTING_LIMIT));
    // With the array itself these are exactly kJsonMaxValues values. One more zero goes over the
    // limit.
    EXPECT_TRUE(json_parse(zeros(kJsonMaxValues - 1), 1));
    EXPECT_FALSE(json_parse(zeros(kJsonMaxValues), 1));
    // The string is one escaped backslash, so the quote after it closes the string. Taking that
    // quote for an escaped one would hide the values that follow.
    EXPECT_FALSE(json_parse(R"(["\\",)" + zeros(kJsonMaxValues) + "]", 2));
    // The reverse case: the inner quote is escaped, so the commas belong to the string and count
    // as no values.
    EXPECT_TRUE(json_parse(R"("\")" + std::string(kJsonMaxValues, ',') + '"', 0));
    // One digit and kJsonMaxTextSize spaces are one character too many, although the value itself
    // is tiny.
    EXPECT_FALSE(json_parse("1" + std::string(kJsonMaxTextSize, ' '), 0));
    EXPECT_FALSE(json_parse("", 0));
}

TEST(ToolboxJson, RefusesTextThatNestsDeeperThanItsReaderAllows) {
    struct Case {
        const char* text;
        size_t depth;  // arrays and objects around its deepest value
    };
    // Brackets in strings, escaped quotes and closed siblings add no depth.
    constexpr Case kCases[] = {
        {"1", 0},
        {R"("[{[{")", 0},
        {"[]", 1},
        {R"({"a\"[":"]\\"})", 1},
        {R"([[1],[2],[3],[4]])", 2},
        {R"({"a":[1,{"b":2}],"c":{}})", 3},
        {R"([{"a":"}}}"},[[[]]]])", 4},
    };
    for (const auto& [text, depth] : kCases) {
        EXPECT_TRUE(json_parse(text, depth)) << text;
        EXPECT_TRUE(json_parse_whole(text, depth)) << text;
        // There is no limit below 0, and the unsigned subtraction below would wrap to a huge one.
        if (depth == 0) continue;
        EXPECT_FALSE(json_parse(text, depth - 1)) << text;
        EXPECT_FALSE(json_parse_whole(text, depth - 1)) << text;
    }
    for (size_t depth = 1; depth <= CJSON_NESTING_LIMIT; ++depth) {
        EXPECT_TRUE(json_parse_deep(nested(depth), depth)) << depth;
        EXPECT_FALSE(json_parse_deep(nested(depth), depth - 1)) << depth;
    }
}

TEST(ToolboxJson, TakesAWholeTextOnlyWhenNothingButWhiteSpaceFollowsItsValue) {
    for (const char* whole : {"{}", " {\"a\":1}\r\n", "[1]\t", "\"x\"", "0 "}) {
        EXPECT_TRUE(json_parse_whole(whole, 1)) << whole;
    }
    for (const char* not_whole : {"{}{}", "{},", "[1]]", "\"x\"\"", "0 1", "{} x", ""}) {
        // The plain parse stops after the first value and takes these texts. The empty one has no
        // value, so it is exempt here and has to fail just below.
        EXPECT_TRUE(json_parse(not_whole, 1) || !*not_whole) << not_whole;
        EXPECT_FALSE(json_parse_whole(not_whole, 1)) << not_whole;
    }
    // A text that is cut off before its terminator is no less whole.
    EXPECT_TRUE(json_parse_whole(std::string_view("[1] [2]", 3), 1));
}

TEST(ToolboxJson, FindsTheFirstMemberOfAnotherType) {
    // The third field lets a member be null: a null 'name' passes below, while a null 'on' is
    // reported.
    static constexpr JsonMember kMembers[] = {
        {"on", JsonType::Bool},    {"count", JsonType::Number}, {"name", JsonType::String, true},
        {"list", JsonType::Array}, {"more", JsonType::Object},
    };
    const auto mistyped = [](const char* text) -> std::string {
        const JsonMember* found = json_find_mistyped(json_parse(text, 2), kMembers);
        return found ? found->name : "";
    };
    // Members that the table does not list are ignored, and those that are absent count as no
    // mismatch.
    EXPECT_EQ(mistyped(R"({"on":true,"count":2,"name":"a","list":[],"more":{},"other":1})"), "");
    EXPECT_EQ(mistyped(R"({"name":null})"), "");
    EXPECT_EQ(mistyped(R"({"on":null})"), "on");
    EXPECT_EQ(mistyped(R"({"on":"true"})"), "on");
    EXPECT_EQ(mistyped(R"({"count":"2"})"), "count");
    EXPECT_EQ(mistyped(R"({"name":["a"]})"), "name");
    EXPECT_EQ(mistyped(R"({"list":{},"more":[]})"), "list");
    EXPECT_EQ(mistyped(R"({"more":[]})"), "more");
    // An array has no members, so the string "on" in it is not taken for one.
    EXPECT_EQ(mistyped(R"(["on"])"), "");
}

TEST(ToolboxJson, PrintsNumbersThatReadBackTheSame) {
    // The second number is the lowest 32-bit integer, the third needs more than 32 bits, and the
    // last needs 17 significant digits to come back unchanged.
    const char text[] = "[0.1,-2147483648,1767225600123,0.12345678901234566]";
    EXPECT_STREQ(JsonText{cJSON_PrintUnformatted(json_parse(text, 1))}.get(), text);
}

}  // namespace
