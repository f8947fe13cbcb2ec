/*
 * Checks the string functions, mostly through a table in which each row has a text, an edit and
 * the expected result. Rows in which the string is its own argument matter most for changes to the
 * buffer handling, because the source may move or be overwritten during the edit.
 */
#include "tests/unit/harness/kernel.h"

namespace {

TEST(String, Edits) {
    using S = DaxoString*;
    // Lengths past the end are cut, and a start past the end gives an empty string. Replacing
    // every "a" by "aa" doesn't search the inserted text again, or it would never end. Searching
    // "aXaXa" for "X" from index 2 skips the first match and returns 3.
    const struct {
        const char* before;
        void (*edit)(S);
        const char* after;
    } cases[] = {
        {"abcdef", [](S s) { daxo_string_mid(s, 2, 3); }, "cde"},
        {"abcdef", [](S s) { daxo_string_mid(s, 2, 10); }, "cdef"},
        {"abc", [](S s) { daxo_string_right(s, 4); }, ""},
        {"abc", [](S s) { daxo_string_left(s, 4); }, "abc"},
        {"  o k\r\n", [](S s) { daxo_string_trim(s, " \r\n"); }, "o k"},
        {"   ", [](S s) { daxo_string_trim(s, " "); }, ""},
        {"aXaXa", [](S s) { daxo_string_replace_all_str(s, "a", "aa"); }, "aaXaaXaa"},
        {"aXaXa", [](S s) { EXPECT_EQ(daxo_string_replace_str(s, "X", "--", 2), 3u); }, "aXa--a"},
        {"abcdef", [](S s) { daxo_string_replace_at(s, 1, 4, "-"); }, "a-f"},
        {"old", [](S s) { daxo_string_set_strn(s, "ab", 5); }, "ab"},
        {"old", [](S s) { daxo_string_move(s, daxo_string_alloc_printf("%03d", 7)); }, "007"},
        // The string itself as an argument.
        {"abcdef", [](S s) { daxo_string_set_n(s, s, 4, 9); }, "ef"},
        {"abcdef", [](S s) { daxo_string_set_str(s, daxo_string_get_cstr(s) + 1); }, "bcdef"},
        {"0123456789", [](S s) { daxo_string_cat(s, s); }, "01234567890123456789"},
        {"ab", [](S s) { daxo_string_printf(s, "<%s>", daxo_string_get_cstr(s)); }, "<ab>"},
        {"ab", [](S s) { EXPECT_EQ(daxo_string_cat_printf(s, "%s", daxo_string_get_cstr(s)), 2); },
         "abab"},
    };
    const size_t free_before = memmgr_get_free_heap();
    for (const auto& [before, edit, after] : cases) {
        daxo::String string(before);
        edit(string);
        EXPECT_EQ(string.view(), after);
    }
    // Each round frees its string, so a difference here is a leak, such as the source of a move.
    EXPECT_EQ(memmgr_get_free_heap(), free_before);
}

TEST(String, SearchesAndCompares) {
    daxo::String path("/ext/a/b.txt");
    EXPECT_EQ(daxo_string_search_char(path, '/', 1), 4u);
    // The start is the lowest index that counts, not the place where a backward search begins: the
    // last slash is at 6, so 6 finds it and 7 finds nothing.
    EXPECT_EQ(daxo_string_search_rchar(path, '/', 6), 6u);
    EXPECT_EQ(daxo_string_search_rchar(path, '/', 7), SIZE_MAX);
    EXPECT_EQ(daxo_string_search_str(path, "ext", 99), SIZE_MAX);
    EXPECT_EQ(daxo_string_cmpi_str(path, "/EXT/A/B.TXT"), 0);
    // Bytes compare as unsigned. As a signed char, 0xC3 would be negative and sort before the "e".
    EXPECT_LT(daxo_string_cmp_str(path, "/\xC3\xA9"), 0);
    // The length is 12, so index 12 is the first one outside.
    EXPECT_DEATH(daxo_string_get_char(path, 12), "daxo_check failed");
}

}  // namespace
