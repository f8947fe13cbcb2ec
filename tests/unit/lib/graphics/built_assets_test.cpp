#include <filesystem>

#include "tests/unit/lib/graphics/screen.h"

namespace {

using namespace test::graphics;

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
            EXPECT_EQ(lv_font_get_glyph_width(font, U'\u200A', 0), 1) << path;
            fonts++;
        }
    }
    EXPECT_EQ(fonts, 10u);
}

}  // namespace
