#include "lib/xpm/xpm.h"

#include <gmock/gmock.h>

#include <optional>
#include <random>
#include <vector>

#include "tests/unit/harness/kernel.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Decoder = daxo::Owned<Xpm, xpm_free>;

std::optional<Bytes> pixels(Xpm* xpm, XpmPixelFormat format) {
    size_t size = 0;
    const daxo::Owned<uint8_t, vPortFree> data{
        static_cast<uint8_t*>(xpm_decode_pixels(xpm, format, &size))};
    if (!data) return std::nullopt;
    return Bytes(data.get(), data + size);
}

std::optional<Bytes> decode(const std::string& text,
                            XpmPixelFormat format = XpmPixelFormatBGRA8888) {
    const Decoder xpm{xpm_alloc(text.c_str())};
    if (!xpm_decode_header(xpm) || !xpm_decode_colors(xpm)) return std::nullopt;
    return pixels(xpm, format);
}

constexpr char kTwoByTwo[] = "! xpm2\r\n2 2 4 2 \r\n   c #FF0000\r\nab\tc BLUE\r\nAB c none\r\nab "
                             "c white\r\n  ab\r\nAB  \r\n";

TEST(Xpm, DecodesRowsInBothFormats) {
    const Decoder xpm{xpm_alloc(kTwoByTwo)};
    for (int pass = 0; pass < 2; pass++) {
        ASSERT_TRUE(xpm_decode_header(xpm));
        ASSERT_TRUE(xpm_decode_colors(xpm));
    }
    EXPECT_THAT(xpm_get_header_data(xpm), testing::FieldsAre(2, 2, 4, 2));
    EXPECT_EQ(pixels(xpm, XpmPixelFormatBGRA8888),
              (Bytes{0, 0, 255, 255, 255, 0, 0, 255, 0, 0, 0, 0, 0, 0, 255, 255}));
    EXPECT_EQ(pixels(xpm, XpmPixelFormatLA88), (Bytes{76, 255, 28, 255, 0, 0, 76, 255}));
}

TEST(Xpm, EachFormatTakesTheColourThatSuitsIt) {
    const struct {
        std::string entry;
        Bytes bgra;
        uint8_t luminance;
    } cases[] = {
        {"c #800", {0, 0, 136, 255}, 40},
        {"c #fff000800", {127, 0, 255, 255}, 91},
        {"c #FFFF00008000", {127, 0, 255, 255}, 91},
        {"c white g black", {255, 255, 255, 255}, 0},
        {"G4 gray C green m black", {0, 255, 0, 255}, 128},
        {"g white g4 black", {255, 255, 255, 255}, 255},
        {"c red s background c cyan", {255, 255, 0, 255}, 178},
        {"m yellow", {0, 255, 255, 255}, 226},
    };
    for (const auto& [entry, bgra, luminance] : cases) {
        const std::string text = "! XPM2\n1 1 1 1\n. " + entry + "\n.";
        EXPECT_EQ(decode(text), bgra) << entry;
        EXPECT_EQ(decode(text, XpmPixelFormatLA88), (Bytes{luminance, 255})) << entry;
    }
}

TEST(Xpm, SaysWhatIsWrong) {
    const std::string header = "! XPM2\n2 2 1 1";
    const std::string colors = header + "\n. c red";
    const std::pair<std::string, const char*> cases[] = {
        {"!XPM2\n", "Missing or malformed XPM2 signature line"},
        {"! XPM2 \n", "Missing or malformed XPM2 signature line"},
        {"! XPM2\n1 1 1\n", "Expected 4 header values, got 3"},
        {"! XPM2\n-1 1 1 1\n", "Expected 4 header values, got 0"},
        {"! XPM2\n1025 1 1 1\n", "Header contains invalid value(s)"},
        {"! XPM2\n1 0 1 1\n", "Header contains invalid value(s)"},
        {"! XPM2\n1 1 257 1\n", "Header contains invalid value(s)"},
        {"! XPM2\n1 1 1 11\n", "Header contains invalid value(s)"},
        {"! XPM2\n4294967297 1 1 1\n", "Header contains invalid value(s)"},
        {header + " XPMEXT\n", "Unexpected token after header: 'XPMEXT'"},
        {header, "Expected newline before color entry 0"},
        {"! XPM2\n1 1 1 3\nab\n", "Color entry 0: expected key of 3 chars, got 'ab'"},
        {header + "\n. c\n", "Missing value for color type 'c'"},
        {header + "\n. x red", "Unknown color type 'x'"},
        {header + "\n. c #ffff", "Failed to parse color value '#ffff' for type 'c'"},
        {header + "\n. c #0x0x0x", "Failed to parse color value '#0x0x0x' for type 'c'"},
        {header + "\n. g pink", "Failed to parse color value 'pink' for type 'g'"},
        {header + "\n. s name\n..\n..", ""},
        {colors + "\n...\n..", "Expected newline before pixel row 1"},
        {colors + "\n..\n.\n", "Pixel row 1 ended early at column 1 (expected 2 pixel keys)"},
        {colors + "\n.x\n..", "Unknown pixel key 'x' at row 0, column 1"},
        {colors + "\n..\n..\n\n", "Unexpected data after pixel rows"},
    };
    for (const auto& [text, message] : cases) {
        const size_t logged = test::console().size();
        EXPECT_FALSE(decode(text)) << text;
        EXPECT_TRUE(test::wait_until([&] {
            return test::console().find(message, logged) != std::string::npos;
        })) << message;
    }
}

TEST(Xpm, SurvivesCutAndDamagedTextWithoutLeaking) {
    daxo_log_set_level(DaxoLogLevelNone);
    const std::string whole = kTwoByTwo;
    const size_t free_heap = memmgr_get_free_heap();
    for (size_t size = 0; size < whole.size() - 2; size++) {
        EXPECT_FALSE(decode(whole.substr(0, size))) << size;
    }
    std::minstd_rand random;
    for (int round = 0; round < 3000; round++) {
        std::string text = whole;
        text[random() % text.size()] = round % 2 ? whole[random() % whole.size()] : char(random());
        decode(text);
    }
    EXPECT_EQ(memmgr_get_free_heap(), free_heap);
}

TEST(Xpm, StepsOutOfOrderStopTheSystem) {
    const Decoder xpm{xpm_alloc(kTwoByTwo)};
    EXPECT_DEATH(xpm_decode_colors(xpm), "CRASH");
    ASSERT_TRUE(xpm_decode_header(xpm));
    EXPECT_DEATH(xpm_decode_pixels(xpm, XpmPixelFormatLA88, nullptr), "CRASH");
}

TEST(Xpm, AStepMayBeTriedAgainOnlyWhereTheLastOneLeftTheText) {
    daxo_log_set_level(DaxoLogLevelNone);
    // Each failed without reading on, so the same step may run again, and fails again.
    const Decoder unmoved_header{xpm_alloc("\n! XPM2\n1 1 1 1\n. c red\n.")};
    EXPECT_FALSE(xpm_decode_header(unmoved_header));
    EXPECT_FALSE(xpm_decode_header(unmoved_header));
    const Decoder unmoved_colors{xpm_alloc("! XPM2\n1 1 1 1")};
    ASSERT_TRUE(xpm_decode_header(unmoved_colors));
    EXPECT_FALSE(xpm_decode_colors(unmoved_colors));
    EXPECT_FALSE(xpm_decode_colors(unmoved_colors));

    const Decoder moved_header{xpm_alloc("! XPM2\n1 1 1")};
    EXPECT_FALSE(xpm_decode_header(moved_header));
    EXPECT_DEATH(xpm_decode_header(moved_header), "CRASH");
    const Decoder moved_colors{xpm_alloc("! XPM2\n1 1 1 1\n. c #12\n.")};
    ASSERT_TRUE(xpm_decode_header(moved_colors));
    EXPECT_FALSE(xpm_decode_colors(moved_colors));
    EXPECT_DEATH(xpm_decode_colors(moved_colors), "CRASH");
}

}  // namespace
