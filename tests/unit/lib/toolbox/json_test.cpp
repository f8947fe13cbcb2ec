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

TEST(ToolboxJson, PrintsNumbersThatReadBackTheSame) {
    const char text[] = "[0.1,-2147483648,1767225600123,0.12345678901234566]";
    EXPECT_STREQ(JsonText{cJSON_PrintUnformatted(json_parse(text))}.get(), text);
}

}  // namespace
