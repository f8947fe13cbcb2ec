/*
 * Checks how themes are read from their folders and how the picker's model orders them, with real
 * files on test storage. Storage has to be started before a file is written, and one theme object
 * is read into again and again, its content being added to the model after each read.
 */
#include "applications/main/vesk/themes/theme_picker_model.h"
#include "tests/unit/harness/kernel.h"
#include "tests/unit/harness/volumes.h"

namespace {

void write_theme(const std::string& name, std::string_view config) {
    test::write_file(std::string{kVeskThemesFolder} + "/" + name + "/theme.json", config);
}

TEST(VeskThemes, ABadThemeOrNameIsRefusedAndNothingIsWritten) {
    test::start_storage();
    test::write_file("/ext/a.png", "x");
    test::write_file("/ext/a.gif", "x");
    const char* good = R"({"bg_path": "/ext/a.png"})";
    write_theme("good", good);
    write_theme("good/below", good);
    // These two make "", "." and ".." lead to a valid file, as "good/below" does, so those names
    // must be refused for themselves and not for want of a theme.
    test::write_file("/ext/apps_assets/vesk/themes/theme.json", good);
    test::write_file("/ext/apps_assets/vesk/theme.json", good);
    write_theme("garbage", "{");
    write_theme("no_path", R"({"order": 1})");
    write_theme("text_order", R"({"order": "1", "bg_path": "/ext/a.png"})");
    write_theme("other_type", R"({"bg_path": "/ext/a.gif"})");
    write_theme("no_file", R"({"bg_path": "/ext/b.png"})");
    // A theme's folder that has an image but no theme.json.
    test::write_file("/ext/apps_assets/vesk/themes/no_config/a.png", "x");

    const OwnedVeskTheme theme{vesk_theme_alloc_default()};
    for (const char* name : {"", ".", "..", "good/below", "good\\below", "absent", "garbage",
                             "no_path", "text_order", "other_type", "no_file", "no_config"}) {
        EXPECT_FALSE(vesk_theme_read(theme, name)) << name;
    }
    // None of the failed reads may have left part of a theme behind.
    EXPECT_TRUE(vesk_theme_is_default(theme));
    EXPECT_TRUE(vesk_theme_read(theme, "good"));

    EXPECT_EQ(test::read_file("/ext/apps_assets/vesk/themes/good/theme.json"), good);
    EXPECT_EQ(test::read_file("/ext/apps_assets/vesk/themes/garbage/theme.json"), "{");
    // There is still no such file: a refused read must not create one with defaults.
    EXPECT_FALSE(test::read_file("/ext/apps_assets/vesk/themes/no_config/theme.json"));
}

TEST(VeskThemes, SortByOrderThenNameWithTheUnorderedAt999) {
    test::start_storage();
    test::write_file("/ext/a.anim", "x");
    write_theme("last", R"({"order": 1000, "bg_path": "/ext/a.anim"})");
    write_theme("unordered", R"({"bg_path": "/ext/a.anim"})");
    // Written and added before "a", which shares its order, so only the sorting by name can put
    // them right.
    write_theme("b", R"({"order": 998, "bg_path": "/ext/a.anim"})");
    write_theme("a", R"({"order": 998, "bg_path": "/ext/a.anim"})");

    const daxo::Owned<ThemePickerModel, theme_picker_model_free> model{theme_picker_model_alloc()};
    const OwnedVeskTheme theme{vesk_theme_alloc()};
    // Neither the order of adding nor that of the names is the expected one. The theme without an
    // order has to land between 998 and 1000.
    for (const char* name : {"last", "unordered", "b", "a", "vesk"}) {
        ASSERT_TRUE(vesk_theme_read(theme, name));
        theme_picker_model_add_item(model, theme);
    }
    theme_picker_model_sort(model);

    uint32_t index = 0;
    for (const char* name : {"vesk", "a", "b", "unordered", "last"}) {
        EXPECT_EQ(theme_picker_model_get_item_index_by_name(model, name), index++);
    }
    // A name that is absent gives the marker value and not the index of a neighbour.
    EXPECT_EQ(theme_picker_model_get_item_index_by_name(model, "c"), kThemePickerModelNoIndex);
}

}  // namespace
