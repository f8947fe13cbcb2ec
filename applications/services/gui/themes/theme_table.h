/// A theme as tables: styles are lists of properties, and rules give them to classes.
#pragma once

#include <span>

#include "lib/graphics/lvgl.h"

/// A number, a colour as 0xRRGGBB, or a font's path.
struct StyleProperty {
    constexpr StyleProperty(lv_style_prop_t id, int value) : id(id), value(value) {}
    constexpr StyleProperty(lv_style_prop_t id, const char* path) : id(id), font_path(path) {}

    lv_style_prop_t id;
    int32_t value = 0;
    const char* font_path = nullptr;
};

using StyleProperties = std::span<const StyleProperty>;

/// For objects of exactly this class. Where two rules set a property for one state, the later wins.
struct ThemeRule {
    const lv_obj_class_t* class_p;
    StyleProperties style;
    lv_style_selector_t selector = LV_PART_MAIN;
};

struct ThemeTable {
    const char* font_small;
    const char* font_normal;
    const char* font_large;
    StyleProperties screen;     ///< For an object without a parent, in place of any rule.
    StyleProperties scrollbar;  ///< For every widget, of whatever class.
    std::span<const ThemeRule> rules;
    /// The lists that keep their focused row in the middle.
    std::span<const lv_obj_class_t* const> centred_lists = {};
};

/// `table` is kept.
lv_theme_t* theme_alloc(lv_display_t* display, const ThemeTable& table);

/// A theme from `theme_alloc`, with the fonts that it loaded, once its display is gone.
void theme_free(lv_theme_t* theme);
