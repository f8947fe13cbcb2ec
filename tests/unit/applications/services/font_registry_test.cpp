/*
 * Reads the registry's state from the text of the fontstat command while Font holders take and
 * drop references. A Screen has to exist first in each test, and the fonts its themes hold count
 * in the totals. The tests rely on unused fonts staying loaded, and on their order of last use
 * deciding which goes first.
 */
#include "applications/services/font_registry/font_registry.h"

#include <gmock/gmock.h>

#include "lib/builtin_assets/builtin_assets.h"
#include "tests/unit/harness/screen.h"
#include "tests/unit/harness/terminal.h"
#include "tests/unit/harness/volumes.h"

namespace {

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

std::string fontstat(const std::string& arguments = "") {
    return test::Terminal().run("fontstat" + arguments);
}

TEST(FontRegistry, SharesAFontAndKeepsItWhenUnused) {
    test::Screen screen;
    const std::string size = std::to_string(test::read_file(kFontTiny)->size());
    {
        const Font first{kFontTiny}, second{kFontTiny};
        EXPECT_EQ(static_cast<const lv_font_t*>(first), second);
        EXPECT_THAT(fontstat(), ContainsRegex("\nvesk_tiny {30}2 +" + size + "\r\n"));
    }
    EXPECT_THAT(fontstat(), ContainsRegex("^Loaded: 4 fonts, [0-9]+ bytes\r\n"
                                          "Font {32}Refs     Size\r\n.*vesk_tiny +0 "));
}

TEST(FontRegistry, EvictsTheLongestUnusedFontFromTheEighthOn) {
    test::Screen screen;  // The themes hold three fonts.
    const std::string file = *test::read_file(kFontTiny);
    for (const std::string name : {"a", "b", "c", "d", "e", "f", "g"}) {
        test::write_file("/ext/" + name + ".font", file);
    }
    const Font a{"/ext/a.font"};
    // The second visit to b makes it the most recently used, so c is now the longest unused. Three
    // theme fonts, a, b, c and d make seven.
    for (const char* path : {"/ext/b.font", "/ext/c.font", "/ext/d.font", "/ext/b.font"}) {
        const Font used{path};
    }
    EXPECT_THAT(fontstat(), StartsWith("Loaded: 7 fonts"));

    const Font e{"/ext/e.font"};
    EXPECT_THAT(fontstat(), ContainsRegex("Loaded: 7 .*\na +1 .*\nb +0 .*\nd +0 .*\ne +1 "));
    EXPECT_THAT(fontstat(), Not(HasSubstr("\nc ")));

    // Holding b, d and f leaves nothing unused to evict: three theme fonts, a, e, b, d and f are
    // eight, and g still loads as the ninth. Released above the limit, g goes at once instead of
    // being kept.
    const Font b{"/ext/b.font"}, d{"/ext/d.font"}, f{"/ext/f.font"};
    {
        const Font g{"/ext/g.font"};
        EXPECT_THAT(fontstat(), StartsWith("Loaded: 9 fonts"));
    }
    EXPECT_THAT(fontstat(), StartsWith("Loaded: 8 fonts"));
}

TEST(FontRegistry, BuiltInFontsStandForThemselvesAndForWhatCannotBeLoaded) {
    test::Screen screen;
    test::write_file("/ext/cut.font", test::read_file(kFontTiny)->substr(0, 60));
    const std::string before = fontstat();
    EXPECT_EQ(Font{kFontRegular9}, &lv_font_vesk_regular_9);
    EXPECT_EQ(Font{"/ext/cut.font"}, &lv_font_vesk_regular_5);
    EXPECT_EQ(Font{"/ext/none.font"}, &lv_font_vesk_regular_5);
    EXPECT_TRUE(test::wait_for_console("Font \"/ext/none.font\" failed to load, using default"));
    // Neither a built-in font nor a failed load may leave an entry or a reference behind.
    EXPECT_EQ(fontstat(), before);

    const lv_font_t foreign{};
    const daxo::Record<FontRegistry> registry{RECORD_FONT_REGISTRY};
    EXPECT_DEATH(font_registry_unload_font(registry, &foreign), "is not loaded in this");
}

TEST(FontRegistry, CommandExplainsItself) {
    test::Screen screen;
    EXPECT_THAT(fontstat(" --help"), StartsWith("Usage: fontstat [options]\r\n"));
    EXPECT_THAT(fontstat(" -h -x -y"), StartsWith("Unknown argument: -x\r\nUsage: "));
}

}  // namespace
