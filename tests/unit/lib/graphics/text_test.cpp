#include <gmock/gmock.h>

#include <filesystem>
#include <random>

#include "tests/unit/harness/host_folder.h"
#include "tests/unit/lib/graphics/screen.h"

namespace test::graphics {
namespace {

std::string test_font(const std::string& options) {
    const std::string top = std::filesystem::current_path();
    return HostFolder().run("NODE_PATH='" + top + "/build/deps/npm/node_modules' node '" + top +
                            "/tests/unit/lib/graphics/write_test_font.js' '{" + options + "}'");
}

int32_t width_of(const std::string& text, const lv_font_t* font = &lv_font_vesk_regular_5) {
    return lv_text_get_width(text.data(), text.size(), font, 0);
}

class GraphicsText : public testing::Test {
protected:
    /// The picture of a plain label, to hold another against.
    std::vector<std::string> look_of(const std::string& text, int32_t x = 0) {
        Screen other(screen.width, screen.height);
        lv_obj_set_x(label(other.root, text), x);
        return other.sketch();
    }

    Screen screen{72, 32};
    const int32_t line_height = lv_font_vesk_regular_5.line_height;
};

TEST_F(GraphicsText, ReadsEveryEncodingOfTheFontLayout) {
    const std::pair<int, const char*> encodings[] = {
        {1, R"("bpp": 1)"},
        {2, R"("bpp": 2, "no_prefilter": true, "fast_kerning": true)"},
        {4, R"("bpp": 4)"},
        {8, R"("bpp": 8, "no_compress": true)"},
    };
    const std::pair<const char*, int> letters[] = {{"A", 0x41},       {"D", 0x44}, {"M", 0x4D},
                                                   {"P", 0x50},       {"Q", 0x51}, {"Ж", 0x416},
                                                   {"\u20C6", 0x20C6}};
    lv_obj_t* text = label(screen.root, "");
    for (const auto& [depth, options] : encodings) {
        files["/test.font"] = test_font(options);
        lv_font_t* font = lv_binfont_create("C:/test.font");
        ASSERT_NE(font, nullptr) << options;
        EXPECT_EQ(font->line_height, 12);
        EXPECT_EQ(width_of("AVAWAB", font), 6 * 18 - 3 + 2) << options;
        EXPECT_LT(width_of("\u0413", font), 18) << "a gap in a range is a missing letter";

        lv_obj_set_style_text_font(text, font, 0);
        for (const auto& [letter, code] : letters) {
            lv_label_set_text(text, letter);
            screen.draw();
            for (int i = 0; i < 16 * 12; ++i) {
                const int shade = (i < 40                   ? (i * i + code) % 16
                                   : i < 40 + code % 26 * 5 ? 15
                                                            : 3) *
                                  17;
                const uint32_t cover = (shade >> (8 - depth)) * 255 / ((1 << depth) - 1);
                // White at that coverage over black.
                const uint32_t grey = cover == 0 ? 0 : cover >= LV_OPA_MAX ? 255 : cover - 1;
                ASSERT_EQ(screen.at(1 + i % 16, i / 16), grey * 0x010101) << options << letter << i;
            }
        }
        lv_obj_set_style_text_font(text, &lv_font_vesk_regular_5, 0);
        lv_binfont_destroy(font);
    }
}

// The first range, whose letters are found by their place in it, ends where the others do: the
// letters either side of each range are missing, and its own first and last are there.
TEST_F(GraphicsText, EachRangeHoldsItsOwnLettersAndNoMore) {
    files["/test.font"] = test_font(R"("bpp": 1)");
    lv_font_t* font = lv_binfont_create("C:/test.font");
    ASSERT_NE(font, nullptr);
    const int32_t missing = width_of("\u0413", font);  // a gap in the second range
    ASSERT_LT(missing, 18);
    for (const char* letter : {"@", "[", "\u040F", "\u044C", "\u1FFF", "\u2321"}) {
        EXPECT_EQ(width_of(letter, font), missing) << letter;
    }
    for (const char* letter : {"A", "Z", "\u0410", "\u044A", "\u2000", "\u2318"}) {
        EXPECT_EQ(width_of(letter, font), 18) << letter;
    }
    lv_binfont_destroy(font);
}

// A measure reads each letter's advance alone, where drawing reads its whole glyph: a tab is two
// spaces wide and a letter that the font lacks as wide as its box either way, and the letter after
// either is drawn where the measure puts it.
TEST_F(GraphicsText, ATabOrAMissingLetterIsAsWideMeasuredAsDrawn) {
    files["/test.font"] = test_font(R"("bpp": 4)");
    lv_font_t* test = lv_binfont_create("C:/test.font");
    ASSERT_NE(test, nullptr);
    for (const auto& [font, before] :
         {std::pair<const lv_font_t*, const char*>{&lv_font_vesk_regular_5, "\t"},
          {test, "\u0413"}}) {
        const int32_t width = width_of(before, font);
        EXPECT_GT(width, 0) << before;
        if (font != test) {
            EXPECT_EQ(width, 2 * width_of(" ", font));
        }
        EXPECT_EQ(width_of(std::string(before) + "A", font), width + width_of("A", font));
        // What lies right of x = 10: the letter alone there, and after the other one.
        const auto right_of_10 = [&] {
            screen.draw();
            std::vector<std::string> rows = screen.sketch();
            for (std::string& row : rows) row.erase(0, 10);
            return rows;
        };
        lv_obj_t* text = label(screen.root, "A");
        lv_obj_set_style_text_font(text, font, 0);
        lv_obj_set_x(text, 10);
        const std::vector<std::string> alone = right_of_10();
        lv_label_set_text(text, (std::string(before) + "A").c_str());
        lv_obj_set_x(text, 10 - width);
        EXPECT_EQ(right_of_10(), alone) << before;
        lv_obj_delete(text);
    }
    lv_binfont_destroy(test);
}

// Each pixel's coverage is scaled by the text's opacity before it is blended, as the real library
// does; an opaque text takes the coverage as it is.
TEST_F(GraphicsText, TranslucentTextScalesEachPixelsCoverage) {
    files["/test.font"] = test_font(R"("bpp": 4)");
    lv_font_t* font = lv_binfont_create("C:/test.font");
    ASSERT_NE(font, nullptr);
    lv_obj_t* text = label(screen.root, "A");
    lv_obj_set_style_text_font(text, font, 0);
    for (const lv_opa_t opa : {LV_OPA_COVER, lv_opa_t(128), lv_opa_t(40)}) {
        lv_obj_set_style_text_opa(text, opa, 0);
        screen.draw();
        for (int i = 0; i < 16 * 12; ++i) {
            // The letter's pattern as ReadsEveryEncodingOfTheFontLayout gives it.
            const int shade = (i < 40 ? (i * i + 'A') % 16 : i < 40 + 'A' % 26 * 5 ? 15 : 3) * 17;
            const uint32_t cover = (shade >> 4) * 255 / 15;
            const uint32_t alpha = ((cover * opa + 128) * 257) >> 16;
            const uint32_t grey = alpha == 0 ? 0 : alpha >= LV_OPA_MAX ? 255 : alpha - 1;
            ASSERT_EQ(screen.at(1 + i % 16, i / 16), grey * 0x010101) << int(opa) << " at " << i;
        }
    }
    lv_binfont_destroy(font);
}

// Glyphs are blended a block of rows at a time, and a glyph of one bit a pixel is unpacked as one
// stream across its rows. A glyph cut off at any edge shows each of its pixels as the font's
// pattern (ReadsEveryEncodingOfTheFontLayout) has it, over blocks of rows and parts of them.
TEST_F(GraphicsText, AGlyphCutOffShowsWhatItShowsWhole) {
    constexpr int32_t kX = 3, kY = 2;
    const auto expected = [](int depth, int32_t x, int32_t y) -> uint32_t {
        const int i = (y - kY) * 16 + x - kX - 1;
        if (x <= kX || x > kX + 16 || y < kY || y >= kY + 12) return 0;
        const int shade = (i < 40 ? (i * i + 'A') % 16 : i < 40 + 'A' % 26 * 5 ? 15 : 3) * 17;
        const uint32_t cover = (shade >> (8 - depth)) * 255 / ((1 << depth) - 1);
        return (cover == 0 ? 0 : cover >= LV_OPA_MAX ? 255 : cover - 1) * 0x010101;
    };
    const lv_area_t cuts[] = {{0, 0, 71, 31},      {kX + 5, 0, 71, 31},
                              {0, 0, kX + 12, 31}, {0, kY + 7, 71, 31},
                              {0, 0, 71, kY + 4},  {kX + 7, kY + 3, kX + 10, kY + 9}};
    for (const auto& [depth, options] :
         {std::pair{4, R"("bpp": 4)"}, std::pair{1, R"("bpp": 1, "no_compress": true)"}}) {
        files["/test.font"] = test_font(options);
        lv_font_t* font = lv_binfont_create("C:/test.font");
        ASSERT_NE(font, nullptr);
        for (const lv_area_t& cut : cuts) {
            Screen cut_off(screen.width, screen.height);
            lv_obj_t* window = box(cut_off.root, lv_area_get_width(&cut), lv_area_get_height(&cut));
            lv_obj_set_pos(window, cut.x1, cut.y1);
            lv_obj_t* text = label(window, "A");
            lv_obj_set_style_text_font(text, font, 0);
            lv_obj_set_pos(text, kX - cut.x1, kY - cut.y1);
            cut_off.draw();
            for (int32_t y = 0; y < screen.height; ++y) {
                for (int32_t x = 0; x < screen.width; ++x) {
                    const bool inside = x >= cut.x1 && x <= cut.x2 && y >= cut.y1 && y <= cut.y2;
                    ASSERT_EQ(cut_off.at(x, y), inside ? expected(depth, x, y) : 0U)
                        << options << ": " << x << ", " << y << " within "
                        << testing::PrintToString(cut);
                }
            }
        }
        lv_binfont_destroy(font);
    }
}

TEST_F(GraphicsText, DamagedFontsFailToLoadOrDrawHarmlessly) {
    const std::string good = test_font(R"("bpp": 4)");
    const auto load = [](const std::string& content) {
        files["/bad.font"] = content;
        return lv_binfont_create("/bad.font");
    };
    EXPECT_EQ(lv_binfont_create("/missing.font"), nullptr);
    for (size_t size = 0; size < good.size(); size += size < 200 ? 1 : 13) {
        ASSERT_EQ(load(good.substr(0, size)), nullptr) << size;
    }
    EXPECT_EQ(load(std::string(good).replace(48, 4, "\xF0\xFF\xFF\xFF")), nullptr);
    EXPECT_EQ(load(good + std::string(4 << 20, '\0')), nullptr) << "larger than the heap";

    std::mt19937 random(1);
    lv_obj_t* text = label(screen.root, "AVЖ\u20C6?");
    for (int round = 0; round < 1500; ++round) {
        std::string bad = good;
        // The head, the maps and the kerning lie at the two ends.
        for (int i = 0; i < 3; ++i)
            bad[(good.size() - 24 + random() % 500) % good.size()] = random();
        lv_font_t* font = load(bad);
        if (!font) continue;
        lv_obj_set_style_text_font(text, font, 0);
        screen.draw();
        lv_obj_set_style_text_font(text, &lv_font_vesk_regular_5, 0);
        lv_binfont_destroy(font);
    }
}

TEST_F(GraphicsText, WrapsAtWordsAndInsideWordsThatAreTooLong) {
    lv_obj_t* text = label(screen.root, "");
    lv_obj_set_width(text, width_of("mmmm"));
    for (const auto& [given, lines] : {std::pair{"mm mmm  m", "mm\nmmm\nm"},
                                       {"mmmm mm-mmm", "mmmm\nmm-\nmmm"},
                                       {"mmmmmm\r\n\nm", "mmmm\nmm\n\nm"}}) {
        lv_label_set_text(text, given);
        EXPECT_EQ(screen.sketch(), look_of(lines)) << given;
    }
    lv_obj_set_style_text_line_space(screen.root, -2, 0);
    lv_obj_update_layout(text);
    EXPECT_EQ(lv_obj_get_height(text), 4 * line_height - 3 * 2);
}

// Each text at the width of its widest line keeps its lines whole, and one pixel less breaks one.
TEST_F(GraphicsText, ALineThatFitsWholeIsKeptAndOnePixelLessBreaksIt) {
    const lv_font_t* font = &lv_font_vesk_regular_5;
    for (const auto& [text, flags] : {std::pair{"mm mm", LV_TEXT_FLAG_NONE},
                                      {"m m\nmmm", LV_TEXT_FLAG_NONE},
                                      {"mm\r\nm  ", LV_TEXT_FLAG_NONE},
                                      {"#ff0000 mm# m#", LV_TEXT_FLAG_RECOLOR},
                                      {"mmm", LV_TEXT_FLAG_NONE}}) {
        for (const int32_t spacing : {0, 2}) {
            lv_point_t whole;
            lv_text_get_size(&whole, text, font, spacing, 0, LV_COORD_MAX, flags);
            lv_point_t size;
            lv_text_get_size(&size, text, font, spacing, 0, whole.x, flags);
            EXPECT_EQ(std::pair(size.x, size.y), std::pair(whole.x, whole.y)) << text << spacing;
            lv_text_get_size(&size, text, font, spacing, 0, whole.x - 1, flags);
            EXPECT_GT(size.y, whole.y) << text << spacing;
            EXPECT_LT(size.x, whole.x) << text << spacing;
        }
    }
}

// A label keeps its last measure while it holds: each step changes the text, or the room that a
// flex row gives it, after the one before was measured.
TEST_F(GraphicsText, AMeasureIsKeptOnlyWhileTheTextAndItsRoomAllowIt) {
    const int32_t pair = width_of("mm mm");
    const struct {
        const char* text;
        int32_t width;
        int32_t lines;
    } steps[] = {
        {"mm mm", LV_SIZE_CONTENT, 1},
        {"mm mm", pair + 10, 1},
        {"mm mm", pair, 1},
        {"mm mm", pair - 1, 2},
        {"mm mm", pair + 10, 1},
        {"mm mm mm mm", pair + 10, 2},
        {"mm\nmm", pair + 10, 2},
        {"mm\nmm", width_of("mm") - 1, 4},
        {"mm\nmm", LV_SIZE_CONTENT, 2},
        {"mmmm", width_of("mm"), 2},
    };
    for (const lv_label_long_mode_t mode : {LV_LABEL_LONG_MODE_WRAP, LV_LABEL_LONG_MODE_DOTS}) {
        lv_obj_t* row = box(screen.root, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
        lv_obj_set_flex_flow(row, LV_FLEX_FLOW_ROW);
        lv_obj_t* text = label(row, "");
        lv_label_set_long_mode(text, mode);
        lv_obj_set_flex_grow(text, 1);
        for (const auto& [given, width, lines] : steps) {
            if (strcmp(lv_label_get_text(text), given) != 0) lv_label_set_text(text, given);
            lv_obj_set_width(row, width);
            lv_obj_update_layout(text);
            EXPECT_EQ(lv_obj_get_height(text), lines * line_height) << given << " in " << width;
        }
        lv_obj_delete(row);
    }
}

TEST_F(GraphicsText, ANewRoomKeepsTheMeasureAndANewSpacingRenewsIt) {
    const int32_t pair = width_of("mm mm");
    lv_obj_t* text = label(screen.root, "mm mm");
    lv_obj_set_width(text, pair);
    const auto lines = [&] {
        lv_obj_update_layout(text);
        return lv_obj_get_height(text) / line_height;
    };
    EXPECT_EQ(lines(), 1);
    lv_obj_set_style_pad_right(text, 1, LV_PART_MAIN);
    EXPECT_EQ(lines(), 2);
    lv_obj_set_style_pad_right(text, 0, LV_PART_MAIN);
    EXPECT_EQ(lines(), 1);
    // Wider letters at the same width: the measure that fitted is no longer the text's.
    lv_obj_set_style_text_letter_space(text, 1, LV_PART_MAIN);
    EXPECT_EQ(lines(), 2);
    lv_obj_set_style_text_letter_space(text, 0, LV_PART_MAIN);
    EXPECT_EQ(lines(), 1);

    // A room that shrinks below the text starts its scroll, and one that grows again stops it.
    lv_label_set_long_mode(text, LV_LABEL_LONG_MODE_SCROLL_CIRCULAR);
    lv_obj_set_width(text, pair + 4);
    lines();
    EXPECT_EQ(lv_anim_count_running(), 0);
    lv_obj_set_style_pad_left(text, 5, LV_PART_MAIN);
    lines();
    EXPECT_EQ(lv_anim_count_running(), 1);
    lv_obj_set_style_pad_left(text, 0, LV_PART_MAIN);
    lines();
    EXPECT_EQ(lv_anim_count_running(), 0);
}

// Where no line is broken for its width, only the newlines break a text, and it is drawn as they do
// without its lines' widths: the pixels of the text with each line measured first.
TEST_F(GraphicsText, ATextThatNeedsNoBreakDrawsAsItsMeasuredLines) {
    static lv_draw_label_dsc_t dsc;
    lv_obj_add_event_cb(
        screen.root,
        [](lv_event_t* event) {
            const lv_area_t area{2, 1, 69, 20};
            lv_draw_label(lv_event_get_layer(event), &dsc, &area);
        },
        LV_EVENT_DRAW_POST, nullptr);
    const struct {
        const char* text;
        int32_t ofs_y;
    } cases[] = {
        {"mm mm ", 0},
        {"m#FF0000 m m\r\nm#\n\nmm", 0},
        {"mm\nm m\nmmm\nm\nm\nmm", -line_height / 2},  // cut at the top and past the bottom
        {"m\nmm\n\n", -line_height},
    };
    for (const auto& [text, ofs_y] : cases) {
        lv_draw_label_dsc_init(&dsc);
        dsc.text = text;
        dsc.color = lv_color_white();
        dsc.letter_space = 1;
        dsc.ofs_y = ofs_y;
        dsc.flag = LV_TEXT_FLAG_RECOLOR;
        lv_obj_invalidate(screen.root);
        const std::vector<std::string> measured = screen.sketch();
        dsc.flag |= LV_TEXT_FLAG_EXPAND;
        lv_obj_invalidate(screen.root);
        EXPECT_EQ(screen.sketch(), measured) << text;
        EXPECT_NE(measured, look_of("")) << text;
    }
}

TEST_F(GraphicsText, DotsEndTheLastLineThatFits) {
    lv_obj_t* text = label(screen.root, "mm mmmmmmmm mm");
    lv_label_set_long_mode(text, LV_LABEL_LONG_MODE_DOTS);
    lv_obj_set_style_max_width(text, width_of("mm mm..."), 0);
    lv_obj_set_style_max_height(text, line_height, 0);
    EXPECT_EQ(screen.sketch(), look_of("mm mm..."));
    EXPECT_STREQ(lv_label_get_text(text), "mm mmmmmmmm mm");
    lv_label_set_text(text, "mm mm");
    EXPECT_EQ(screen.sketch(), look_of("mm mm"));
}

// Whether every line fits is read from the label's measure: at most the height of two lines, or a
// pixel less, where the first line takes the dots.
TEST_F(GraphicsText, DotsComeWhereTheNextLineWouldNotFitWhole) {
    lv_obj_t* text = label(screen.root, "mm mm");
    lv_label_set_long_mode(text, LV_LABEL_LONG_MODE_DOTS);
    lv_obj_set_width(text, width_of("mm mm") - 1);
    for (const auto& [height, shown] : {std::pair{2 * line_height, "mm\nmm"},
                                        {2 * line_height - 1, "mm..."},
                                        {line_height, "mm..."},
                                        {3 * line_height, "mm\nmm"}}) {
        lv_obj_set_style_max_height(text, height, 0);
        EXPECT_EQ(screen.sketch(), look_of(shown)) << height;
        EXPECT_STREQ(lv_label_get_text(text), "mm mm");
    }
}

TEST_F(GraphicsText, DotsAreWrittenIntoAStaticText) {
    char words[] = "mm mmmmmmmm mm";
    lv_obj_t* text = label(screen.root, "");
    lv_label_set_text_static(text, words);
    lv_label_set_long_mode(text, LV_LABEL_LONG_MODE_DOTS);
    lv_obj_set_style_max_width(text, width_of("mm mm..."), 0);
    lv_obj_set_style_max_height(text, line_height, 0);
    EXPECT_EQ(screen.sketch(), look_of("mm mm..."));
    EXPECT_STREQ(words, "mm mm...");
    EXPECT_STREQ(lv_label_get_text(text), "mm mmmmmmmm mm");
    EXPECT_STREQ(words, "mm mmmmmmmm mm");
    lv_obj_delete(text);
}

TEST_F(GraphicsText, StaticTextInFlashFaultsInDotsMode) {
    lv_obj_t* text = label(screen.root, "");
    lv_label_set_long_mode(text, LV_LABEL_LONG_MODE_DOTS);
    for (const char* literal : {"", "mm mmmmmmmm mm"}) {
        lv_label_set_text_static(text, literal);
        EXPECT_DEATH(screen.draw(), "");
    }
}

// A mode given with the text shows as the mode set first and the text after it: the label keeps a
// copy, writes its dots into that, and scrolls or stops as the new mode says.
TEST_F(GraphicsText, AModeGivenWithTheTextShowsAsTheTwoSetInTurn) {
    char words[] = "mm mmmmmmmm mm";
    lv_obj_t* text = label(screen.root, "mm");
    lv_obj_set_style_max_width(text, width_of("mm mm..."), 0);
    lv_obj_set_style_max_height(text, line_height, 0);
    gfx::set_label_text(text, LV_LABEL_LONG_MODE_DOTS, words);
    EXPECT_EQ(screen.sketch(), look_of("mm mm..."));
    EXPECT_STREQ(words, "mm mmmmmmmm mm");
    EXPECT_NE(lv_label_get_text(text), words);

    const std::string wide(40, 'm');
    lv_obj_set_style_max_width(text, 20, 0);
    gfx::set_label_text(text, LV_LABEL_LONG_MODE_SCROLL_CIRCULAR, wide.c_str());
    lv_obj_update_layout(text);
    EXPECT_EQ(lv_anim_count_running(), 1);
    gfx::set_label_text(text, LV_LABEL_LONG_MODE_CLIP, wide.c_str());
    EXPECT_EQ(lv_anim_count_running(), 0);
    EXPECT_EQ(lv_label_get_long_mode(text), LV_LABEL_LONG_MODE_CLIP);
    EXPECT_EQ(lv_label_get_text(text), wide);
}

TEST_F(GraphicsText, ScrollsAsItsTemplateAndDurationSay) {
    const std::string words = "A text that is wider than the matrix";
    static lv_anim_t model;
    lv_anim_init(&model);
    lv_anim_set_delay(&model, 800);
    lv_anim_set_repeat_delay(&model, 1600);
    lv_anim_set_repeat_count(&model, 2);
    lv_obj_t* text = label(screen.root, words);
    lv_obj_set_width(text, 72);
    lv_obj_set_style_anim(text, &model, 0);
    const int32_t round = width_of(words + "   ");
    lv_obj_set_style_anim_duration(text, round * 16, 0);
    lv_label_set_long_mode(text, LV_LABEL_LONG_MODE_SCROLL_CIRCULAR);
    const auto after = [&](uint32_t ms) {
        pass(ms);
        return screen.sketch();
    };
    EXPECT_EQ(after(800), look_of(words));
    EXPECT_EQ(after(10 * 16), look_of(words, -10));
    lv_label_set_text(text, nullptr);
    EXPECT_EQ(after((round - 30) * 16), look_of(words + "   " + words, 20 - round));
    EXPECT_EQ(after(20 * 16 + 1600), look_of(words));

    const int32_t excess = width_of(words) - 72;
    lv_obj_set_style_anim_duration(text, excess * 16, 0);
    lv_label_set_long_mode(text, LV_LABEL_LONG_MODE_SCROLL);
    EXPECT_EQ(after(800 + excess * 16), look_of(words, -excess));
    EXPECT_EQ(after(5 * 16), look_of(words, 5 - excess));
    lv_label_set_text(text, "Fits");
    EXPECT_EQ(after(16), look_of("Fits"));
    EXPECT_EQ(lv_anim_count_running(), 0);
}

TEST_F(GraphicsText, RecolouringHidesItsMarksAndBrokenTextIsSafe) {
    lv_obj_t* text = label(screen.root, "#FFFFFF No.# ##1 #000000 dark");
    lv_label_set_recolor(text, true);
    EXPECT_EQ(screen.sketch(), look_of("No. #1"));
    for (const char* broken : {"#", "#12", "a\xE2\x82", "\x80\xFF\xC0\x80", "\xF0\x9F\x98\x80"}) {
        lv_label_set_text(text, broken);
        screen.draw();
    }
    EXPECT_EQ(width_of("\xE2z"), width_of("\uFFFDz"));
}

}  // namespace
}  // namespace test::graphics
