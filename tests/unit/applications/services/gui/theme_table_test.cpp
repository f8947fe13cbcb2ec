#include "applications/services/gui/themes/theme_table.h"

#include <array>

#include "applications/services/font_registry/font_registry.h"
#include "tests/unit/harness/screen.h"

namespace {

constexpr size_t kClasses = 12;  // more than the theme keeps the rules' places of

constexpr std::array<lv_obj_class_t, kClasses + 1> kClassRecords = [] {
    std::array<lv_obj_class_t, kClasses + 1> records{};
    for (lv_obj_class_t& record : records) record = {.base_class = &lv_obj_class, .name = "c"};
    return records;
}();
constexpr const lv_obj_class_t* kNobody = &kClassRecords[kClasses];

template <size_t I>
constexpr StyleProperty kRadius[] = {{LV_STYLE_RADIUS, int(I) + 1}};
template <size_t I>
constexpr StyleProperty kPadTop[] = {{LV_STYLE_PAD_TOP, int(I) + 20}};
constexpr StyleProperty kLate[] = {{LV_STYLE_RADIUS, 50}};

// Each class's radius at its own place; every third also has a padding further down, among the
// rules of a class that nothing is made of, and the first a radius again at the end, which wins.
template <size_t... I>
constexpr auto rules(std::index_sequence<I...>) {
    return std::array{ThemeRule{&kClassRecords[I], kRadius<I>}...,
                      ThemeRule{I % 3 ? kNobody : &kClassRecords[I], kPadTop<I>}...,
                      ThemeRule{&kClassRecords[0], kLate}};
}
constexpr auto kRules = rules(std::make_index_sequence<kClasses>());

const ThemeTable kTable{
    .font_small = kFontRegular5,
    .font_normal = kFontRegular5,
    .font_large = kFontRegular5,
    .screen = {},
    .scrollbar = {},
    .rules = kRules,
};

// The rules of a class may stand anywhere in the table; objects of many classes, made in turns,
// each get those of their own.
TEST(ThemeTable, EachObjectGetsTheRulesOfItsClassWhereverTheyStand) {
    test::Screen screen;
    lv_display_t* display = lv_obj_get_display(screen.back());
    lv_theme_t* before = lv_display_get_theme(display);
    lv_display_set_theme(display, theme_alloc(display, kTable));
    for (size_t turn = 0; turn < 3 * kClasses; ++turn) {
        const size_t index = turn * 5 % kClasses;
        SCOPED_TRACE("class " + testing::PrintToString(index));
        lv_obj_t* obj = lv_obj_class_create_obj(&kClassRecords[index], screen.back());
        lv_obj_class_init_obj(obj);
        EXPECT_EQ(lv_obj_get_style_radius(obj, LV_PART_MAIN), index == 0 ? 50 : int(index) + 1);
        const bool padded = index % 3 == 0;
        EXPECT_EQ(lv_obj_get_style_pad_top(obj, LV_PART_MAIN), padded ? int(index) + 20 : 0);
        lv_obj_delete(obj);
    }
    lv_display_set_theme(display, before);
}

}  // namespace
