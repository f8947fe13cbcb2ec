// Text from outside made valid UTF-8.
#include "lib/toolbox/utf8.h"

#include <gmock/gmock.h>

#include <string>

namespace {

std::string copied(std::string_view text, size_t size) {
    std::string out(size, '\x55');
    out.resize(utf8_copy_valid(text, out.data(), size));
    EXPECT_EQ(out.c_str()[out.size()], '\0');
    return out;
}

TEST(Utf8, ReplacesWhatIsNotUtf8AndCutsOnlyBetweenCharacters) {
    struct Case {
        std::string_view text;
        size_t size;
        std::string_view expected;
    };
    const Case cases[] = {
        {"Workshop", 33, "Workshop"},
        {"Caf\xC3\xA9", 33, "Caf\xC3\xA9"},
        {"Caf\xE9", 33, "Caf\xEF\xBF\xBD"},                            // Latin-1
        {"\xC0\xAF", 33, "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong '/'
        {"\xED\xA0\x80", 33, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xF4\x90\x80\x80", 5, "\xEF\xBF\xBD"},  // beyond U+10FFFF, cut to fit
        {"\xF0\x9F\x98\x80", 33, "\xF0\x9F\x98\x80"},
        {"ab\xF0\x9F\x98\x80", 5, "ab"},  // the emoji does not fit 4 bytes
        {"abc\xC3\xA9", 5, "abc"},
        {"abcd", 5, "abcd"},
        {"abcde", 5, "abcd"},
        {"ab\xE2\x82", 33, "ab\xEF\xBF\xBD\xEF\xBF\xBD"},  // cut short by the source
        {"", 1, ""},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(copied(row.text, row.size), row.expected) << testing::PrintToString(row.text);
    }
}

}  // namespace
