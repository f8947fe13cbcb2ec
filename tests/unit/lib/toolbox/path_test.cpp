/*
 * Checks the path helpers and the URL parser against tables of inputs and exact expected strings.
 * Most path calls go through result_of; tests that need a return value, a preset output or
 * in-place writing hold their own String. parts_of flattens a parsed Url into one string, so a
 * single comparison covers each part and its order.
 */
#include "lib/toolbox/path.h"

#include "lib/toolbox/url.h"
#include "tests/unit/harness/kernel.h"

namespace {

/// What a function that ends in an output string makes of its inputs.
std::string result_of(auto function, auto... inputs) {
    // The const covers the owner, not its text, which the function still fills in. The return
    // copies the characters out before the String is destroyed.
    const daxo::String out;
    function(inputs..., out);
    return out.c_str();
}

TEST(ToolboxPath, TakesPathsApart) {
    // The two ways of cutting an extension differ on a leading dot: trimmed keeps ".hidden" whole,
    // no_ext leaves nothing. After a trailing slash the filename is empty, while the basename is
    // still "a".
    const struct {
        const char *path, *dirname, *basename, *filename, *trimmed, *no_ext;
    } cases[] = {
        {"/ext/a/b.tar.gz", "/ext/a", "b.tar.gz", "b.tar.gz", "b.tar", "b.tar"},
        {"/ext/a.b/file", "/ext/a.b", "file", "file", "file", "file"},
        {"/ext/.hidden", "/ext", ".hidden", ".hidden", ".hidden", ""},
        {"/ext/a/", "/ext", "a", "", "", ""},
        {"/x", "", "x", "x", "x", "x"},
        {"x.y", "x.y", "x.y", "x.y", "x", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(result_of(path_extract_dirname, c.path), c.dirname);
        EXPECT_EQ(result_of(path_extract_basename, c.path), c.basename);
        EXPECT_EQ(result_of(path_extract_filename_no_ext, c.path), c.no_ext);
        // The old text shows up if an empty result, as for "/ext/a/", leaves the output untouched.
        const daxo::String path{c.path}, name{"stale"};
        path_extract_filename(path, name, false);
        EXPECT_EQ(name.view(), c.filename);
        // Input and output are the same String here, so the function must cope with overwriting
        // what it reads.
        path_extract_filename(path, path, true);
        EXPECT_EQ(path.view(), c.trimmed);
    }
}

TEST(ToolboxPath, JoinsWithOneSlash) {
    EXPECT_EQ(result_of(path_concat, "  /ext//  ", " /a/b/"), "/ext/a/b");
    EXPECT_EQ(result_of(path_concat, "/", "x"), "/x");
    EXPECT_EQ(result_of(path_concat, "", "/x"), "x");
}

TEST(ToolboxPath, NormalizesWithoutLeavingTheRoot) {
    const struct {
        const char *path, *confined, *escaping;
    } cases[] = {
        {"/a/./b/../../..", "/", "/"},
        {"//a//b/../c/", "/a/c", "/a/c"},
        {"/../a", "/a", "/a"},
        {"../a/../../b", "b", "../../b"},
        {"a/..", "", ""},
    };
    for (const auto& c : cases) {
        // With escapes false, a ".." that has nothing left to remove is dropped; with true, a
        // relative path keeps it. An absolute path stops at "/" either way.
        for (const bool escapes : {false, true}) {
            const daxo::String out;
            path_normalize(c.path, out, escapes);
            EXPECT_EQ(out.view(), escapes ? c.escaping : c.confined) << c.path;
        }
    }
}

TEST(ToolboxPath, ReplacesWholeLeadingFoldersOnly) {
    const struct {
        const char *path, *prefix, *result;
    } cases[] = {
        {"/data/x.json", "/data/", "/ext/app/x.json"},
        {"/data", "/data/", "/ext/app"},
        {"/data/x/", "/", "/ext/app/data/x"},
        {"x", "", "/ext/app/x"},
        {"/database", "/data", nullptr},
        {"/x", "", nullptr},
    };
    for (const auto& c : cases) {
        const daxo::String out;
        const bool matched = path_replace_prefix(c.path, c.prefix, "/ext/app/", out);
        // A null result in the table means no match. EXPECT_STREQ accepts null on both sides and
        // fails if only one is null.
        EXPECT_STREQ(matched ? out.c_str() : nullptr, c.result) << c.path;
    }
}

/// The ten parts with '|' after each, or "refused".
std::string parts_of(const char* text) {
    const daxo::Owned<Url, url_free> url{url_alloc()};
    // Fills each part first, so anything the second parse fails to clear appears in the result.
    EXPECT_TRUE(url_parse(url, "old://old:1/old?old#old"));
    if (!url_parse(url, text)) return "refused";
    std::string parts;
    for (int id = 0; id < UrlPartIdMax; ++id) {
        parts.append(url_get_part(url, UrlPartId(id))->view()).push_back('|');
    }
    return parts;
}

TEST(ToolboxUrl, NormalizesAndSplits) {
    EXPECT_EQ(parts_of("SVC://Box_1:8080/a b?q=1#top"),
              "svc://box_1:8080/a%20b?q=1#top|svc://box_1:8080/a%20b?q=1|svc://box_1:8080|svc:|"
              "box_1:8080|box_1|8080|/a%20b|?q=1|#top|");
    EXPECT_EQ(parts_of("svc://box"), "svc://box/|svc://box/|svc://box|svc:|box|box||/|||");
    EXPECT_EQ(parts_of("s://b#\xC3\r\n?/:"),
              "s://b/#%C3%0D%0A?/:|s://b/|s://b|s:|b|b||/||#%C3%0D%0A?/:|");
    for (const char* text :
         {"", "box/x", "//box", "svc://", "svc:///x", "svc://box:/x", "svc://box:65536/",
          "svc://box:8a", "svc://b x/", "s1c://box", "svc://user@box/"}) {
        EXPECT_EQ(parts_of(text), "refused") << text;
    }
}

}  // namespace
