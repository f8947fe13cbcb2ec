/*
 * Loads the built fonts and images with LVGL and checks how the fonts draw. It needs the assets to
 * be built and the project root as working directory, since the paths are relative. Each asset is
 * put into the shared files map under its path with a leading slash, and LVGL opens it by that
 * name. Drawing tests put a label on a Screen and examine the rows of its sketch.
 */
#include <filesystem>

#include "tests/unit/lib/graphics/screen.h"

namespace {

using namespace test::graphics;

constexpr char kFonts[] = "build/assets/ext/apps_assets/shared/fonts";

/// What a label alone on the screen draws.
std::vector<std::string> drawn(Screen& screen, const lv_font_t* font, const std::string& text) {
    // Removes the label of the previous call, so the sketch shows this text alone.
    lv_obj_clean(screen.root);
    lv_obj_set_style_text_font(label(screen.root, text), font, 0);
    return screen.sketch();
}

TEST(BuiltAssets, TheGraphicsLibraryReadsEveryFontAndImage) {
    const Screen screen(72, 16);
    size_t fonts = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator("build/assets/ext")) {
        const std::string path = "/" + entry.path().string();
        if (path.ends_with(".image")) {
            files[path] = read_host_file(entry.path());
            lv_image_header_t header;
            EXPECT_EQ(lv_image_decoder_get_info(path.c_str(), &header), LV_RESULT_OK) << path;
        } else if (path.ends_with(".font")) {
            files[path] = read_host_file(entry.path());
            const daxo::Owned<lv_font_t, lv_binfont_destroy> font{lv_binfont_create(path.c_str())};
            ASSERT_TRUE(font) << path;
            // A hair space must be one pixel wide in every font.
            EXPECT_EQ(lv_font_get_glyph_width(font, U'\u200A', 0), 1) << path;
            fonts++;
        }
    }
    // Without this count, an empty or partial build would pass, as the loop would have little or
    // nothing to check.
    EXPECT_EQ(fonts, 10u);
}

TEST(BuiltAssets, EveryFontHasItsSymbolsAndDrawsCrisply) {
    // The greyscale format lets blended pixels show up in the sketch, where they appear as '+'.
    // The width is meant for all printable ASCII characters on one row.
    Screen screen(640, 24, LV_COLOR_FORMAT_L8);
    size_t fonts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kFonts)) {
        const std::string path = "/" + entry.path().string();
        if (!path.ends_with(".font")) continue;
        files[path] = read_host_file(entry.path());
        const daxo::Owned<lv_font_t, lv_binfont_destroy> font{lv_binfont_create(path.c_str())};
        ASSERT_TRUE(font) << path;
        fonts++;

        // A letter that a font lacks is drawn as a box, which a symbol must not look like.
        const std::vector<std::string> missing = drawn(screen, font, "\uE000");
        for (const char* symbol : {"\u25B6", "\u2039", "\u203A", "\u221E", "A", "g", "~"}) {
            const std::vector<std::string> rows = drawn(screen, font, symbol);
            EXPECT_NE(rows, missing) << path << " " << symbol;
            // A symbol must not be blank either.
            EXPECT_NE(rows, drawn(screen, font, " ")) << path << " " << symbol;
        }
        std::string ascii;
        for (char c = '!'; c <= '~'; ++c) ascii += c;
        for (const std::string& row : drawn(screen, font, ascii)) {
            EXPECT_EQ(row.find('+'), std::string::npos) << path << ": grey pixels\n" << row;
        }
    }
    EXPECT_EQ(fonts, 10u);
}

TEST(BuiltAssets, TwoLinesOfTheSmallFontFitTheMatrix) {
    Screen screen(72, 16);
    files["/regular_5.font"] = read_host_file(std::string(kFonts) + "/vesk_regular_5.font");
    const daxo::Owned<lv_font_t, lv_binfont_destroy> font{lv_binfont_create("/regular_5.font")};
    ASSERT_TRUE(font);
    lv_obj_t* text = label(screen.root, "Power off in\n00:30 gjpqy");
    lv_obj_set_style_text_font(text, font, 0);
    // Moves the lines two pixels closer together, which the height limit of 16 below has to be met
    // with.
    lv_obj_set_style_text_line_space(text, -2, 0);
    lv_obj_update_layout(screen.root);
    EXPECT_LE(lv_obj_get_height(text), 16);

    // The descenders of the second line are on the matrix, and a blank row parts the lines.
    const std::vector<std::string> rows = screen.sketch();
    std::vector<int> inked;
    for (int y = 0; y < int(rows.size()); ++y) {
        if (rows[y].find('#') != std::string::npos) inked.push_back(y);
    }
    ASSERT_FALSE(inked.empty());
    // Rows count from 0 to 15, so the ink must reach one of the last two.
    EXPECT_GE(inked.back(), 14) << testing::PrintToString(rows);
    // Fewer inked rows than the span from first to last means a blank one between: ink in rows 0
    // to 6 and 8 to 14 makes 14 rows in a span of 15.
    EXPECT_LT(int(inked.size()), inked.back() - inked.front() + 1) << testing::PrintToString(rows);
}

}  // namespace
