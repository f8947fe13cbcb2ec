/*
 * Pins down the numbers, sizes and types that code written against LVGL's headers takes for
 * granted. Two tables compare enumerators with literal numbers, so an entry inserted in the middle
 * of an enumeration shows up as soon as it shifts one that they list. Sizes and types are static
 * assertions, which stop the build before a test can run. The last two tests use styles, flags and
 * event callbacks on live objects.
 */
#include <gmock/gmock.h>

#include <type_traits>

#include "tests/unit/lib/graphics/screen.h"

namespace test::graphics {
namespace {

// Code written for LVGL 9.3 must mean the same here: the numbers are those of its headers.

TEST(GraphicsInterface, EventCodesAreLvgls) {
    const std::pair<lv_event_code_t, int> codes[] = {
        {LV_EVENT_SCROLL_BEGIN, 12},  {LV_EVENT_SCROLL, 15},         {LV_EVENT_FOCUSED, 19},
        {LV_EVENT_DEFOCUSED, 20},     {LV_EVENT_DRAW_POST, 32},      {LV_EVENT_CREATE, 40},
        {LV_EVENT_DELETE, 41},        {LV_EVENT_CHILD_CREATED, 43},  {LV_EVENT_SIZE_CHANGED, 49},
        {LV_EVENT_STYLE_CHANGED, 50}, {LV_EVENT_LAYOUT_CHANGED, 51}, {LV_EVENT_REFR_READY, 58},
    };
    // The braces in int{code} refuse a narrowing conversion, so an enumeration whose values might
    // not fit an int would not compile.
    for (const auto& [code, lvgl] : codes) EXPECT_EQ(int{code}, lvgl);
}

TEST(GraphicsInterface, StylePropertiesAreLvgls) {
    const std::pair<lv_style_prop_t, int> properties[] = {
        {LV_STYLE_WIDTH, 1},
        {LV_STYLE_LENGTH, 3},
        {LV_STYLE_MAX_WIDTH, 5},
        {LV_STYLE_MAX_HEIGHT, 7},
        {LV_STYLE_RADIUS, 12},
        {LV_STYLE_PAD_TOP, 16},
        {LV_STYLE_PAD_BOTTOM, 17},
        {LV_STYLE_PAD_LEFT, 18},
        {LV_STYLE_PAD_RIGHT, 19},
        {LV_STYLE_PAD_ROW, 20},
        {LV_STYLE_PAD_COLUMN, 21},
        {LV_STYLE_LAYOUT, 22},
        {LV_STYLE_MARGIN_TOP, 24},
        {LV_STYLE_MARGIN_BOTTOM, 25},
        {LV_STYLE_MARGIN_LEFT, 26},
        {LV_STYLE_MARGIN_RIGHT, 27},
        {LV_STYLE_BG_COLOR, 28},
        {LV_STYLE_BG_OPA, 29},
        {LV_STYLE_BG_GRAD_DIR, 32},
        {LV_STYLE_BG_GRAD_COLOR, 35},
        {LV_STYLE_OUTLINE_COLOR, 57},
        {LV_STYLE_OUTLINE_OPA, 58},
        {LV_STYLE_IMAGE_OPA, 68},
        {LV_STYLE_IMAGE_RECOLOR, 69},
        {LV_STYLE_IMAGE_RECOLOR_OPA, 70},
        {LV_STYLE_TEXT_COLOR, 88},
        {LV_STYLE_TEXT_OPA, 89},
        {LV_STYLE_TEXT_FONT, 90},
        {LV_STYLE_TEXT_LINE_SPACE, 92},
        {LV_STYLE_OPA, 98},
        {LV_STYLE_FLEX_FLOW, 122},
        {LV_STYLE_FLEX_MAIN_PLACE, 123},
        {LV_STYLE_FLEX_CROSS_PLACE, 124},
        {LV_STYLE_FLEX_TRACK_PLACE, 125},
        {LV_STYLE_FLEX_GROW, 126},
    };
    for (const auto& [property, lvgl] : properties) EXPECT_EQ(int{property}, lvgl);
    // A plain byte and not an enumeration, unlike the types in the next test.
    static_assert(std::is_same_v<lv_style_prop_t, uint8_t>);
}

TEST(GraphicsInterface, EnumerationsAreIntSized) {
    static_assert(
        sizeof(lv_align_t) == sizeof(int) && sizeof(lv_blend_mode_t) == sizeof(int) &&
        sizeof(lv_color_format_t) == sizeof(int) && sizeof(lv_event_code_t) == sizeof(int) &&
        sizeof(lv_flex_align_t) == sizeof(int) && sizeof(lv_flex_flow_t) == sizeof(int) &&
        sizeof(lv_fs_mode_t) == sizeof(int) && sizeof(lv_fs_res_t) == sizeof(int) &&
        sizeof(lv_fs_whence_t) == sizeof(int) && sizeof(lv_grad_dir_t) == sizeof(int) &&
        sizeof(lv_label_long_mode_t) == sizeof(int) && sizeof(lv_result_t) == sizeof(int) &&
        sizeof(lv_text_align_t) == sizeof(int) && sizeof(lv_thread_prio_t) == sizeof(int));
    // An image file's header is still twelve bytes, its colour format the second.
    const lv_image_header_t header{.magic = LV_IMAGE_HEADER_MAGIC, .cf = LV_COLOR_FORMAT_L8};
    // The byte is read from the header's memory, since the member's name would give the right
    // value wherever it lay.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&header)[1], LV_COLOR_FORMAT_L8);
}

TEST(GraphicsInterface, StylesTakeTheValueUnion) {
    Screen screen(72, 16);
    lv_obj_t* row = box(screen.root, 10, 10);
    lv_style_t style;
    // A style on the stack starts with arbitrary contents, so it is initialised before the first
    // property goes in.
    lv_style_init(&style);
    // The designated initialiser names the union member that suits the property: a colour, a
    // pointer or a number.
    lv_style_set_prop(&style, LV_STYLE_BG_COLOR, {.color = lv_color_hex(0x123456)});
    lv_style_set_prop(&style, LV_STYLE_TEXT_FONT, {.ptr = &lv_font_vesk_regular_9});
    // A property far beyond the sixty-fourth id, and one just before it.
    lv_style_set_prop(&style, LV_STYLE_FLEX_GROW, {.num = 3});
    lv_style_set_prop(&style, LV_STYLE_OUTLINE_OPA, {.num = 7});
    lv_obj_add_style(row, &style, LV_PART_MAIN);
    EXPECT_EQ(lv_obj_get_style_bg_color(row, LV_PART_MAIN), lv_color_hex(0x123456));
    EXPECT_EQ(lv_obj_get_style_text_font(row, LV_PART_MAIN), &lv_font_vesk_regular_9);
    EXPECT_EQ(lv_obj_get_style_flex_grow(row, LV_PART_MAIN), 3);
    EXPECT_EQ(lv_obj_get_style_outline_opa(row, LV_PART_MAIN), 7);
    // The style does not set this one, so the property's default comes back.
    EXPECT_EQ(lv_obj_get_style_prop(row, LV_PART_MAIN, LV_STYLE_BG_GRAD_COLOR).color,
              lv_color_black());
    // The object refers to the local style, which ends before `screen` does, so it is taken off
    // first.
    lv_obj_remove_style_all(row);
    lv_style_reset(&style);
}

TEST(GraphicsInterface, FlagsAndEventCallbacksHaveLvglsTypes) {
    Screen screen(72, 16);
    lv_obj_t* obj = box(screen.root, 10, 10);
    // Or-ing two flags gives an integer, which C++ does not turn back into the enumeration by
    // itself. The assertion below holds callers to that cast.
    lv_obj_add_flag(obj, static_cast<lv_obj_flag_t>(LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_USER_1));
    EXPECT_TRUE(lv_obj_has_flag(obj, LV_OBJ_FLAG_USER_1));
    lv_obj_remove_flag(obj, LV_OBJ_FLAG_HIDDEN);
    lv_obj_set_flag(obj, LV_OBJ_FLAG_USER_1, false);
    EXPECT_FALSE(lv_obj_has_flag_any(obj, lv_obj_flag_t(LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_USER_1)));
    static_assert(!std::is_convertible_v<uint32_t, lv_obj_flag_t>);

    // Each registration returns a descriptor of its own, so a caller can tell two callbacks on one
    // object apart.
    const lv_event_dsc_t* first = lv_obj_add_event_cb(
        obj, [](lv_event_t*) {}, LV_EVENT_ALL, nullptr);
    const lv_event_dsc_t* second = lv_obj_add_event_cb(
        obj, [](lv_event_t*) {}, LV_EVENT_DELETE, nullptr);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(first, second);
}

}  // namespace
}  // namespace test::graphics
