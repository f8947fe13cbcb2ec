#include "applications/services/gui/themes/theme_table.h"

#include <algorithm>
#include <array>
#include <forward_list>
#include <memory>
#include <string_view>

#include "applications/services/font_registry/font_registry.h"
#include "applications/services/gui/themes/themes.h"
#include "applications/services/gui/widget_class.h"

namespace {

/// The properties in the tables whose number is a colour.
constexpr lv_style_prop_t kColourProperties[] = {
    LV_STYLE_BG_COLOR,      LV_STYLE_BG_GRAD_COLOR, LV_STYLE_BORDER_COLOR,
    LV_STYLE_OUTLINE_COLOR, LV_STYLE_IMAGE_RECOLOR, LV_STYLE_TEXT_COLOR,
};

lv_style_value_t value_of(const StyleProperty& property) {
    lv_style_value_t value{};
    if (std::ranges::count(kColourProperties, property.id) > 0) {
        value.color = lv_color_hex(uint32_t(property.value));
    } else {
        value.num = property.value;
    }
    return value;
}

class Theme : public lv_theme_t {
public:
    Theme(lv_display_t* display, const ThemeTable& table) : lv_theme_t{}, table_(table) {
        apply_cb = [](lv_theme_t* theme, lv_obj_t* obj) { static_cast<Theme*>(theme)->apply(obj); };
        disp = display;
        font_small = font_registry_load_font(fonts_, table.font_small);
        font_normal = font_registry_load_font(fonts_, table.font_normal);
        font_large = font_registry_load_font(fonts_, table.font_large);

        // Now, so that no app waits for the fonts or is charged for the memory.
        screen_style_ = style_for(table.screen);
        scrollbar_style_ = style_for(table.scrollbar);
        rule_styles_ = std::make_unique<const lv_style_t*[]>(table.rules.size());
        for (size_t i = 0; i < table.rules.size(); ++i) {
            rule_styles_[i] = style_for(table.rules[i].style);
        }
    }

    ~Theme() {
        for (const lv_font_t* font : {font_small, font_normal, font_large}) {
            font_registry_unload_font(fonts_, font);
        }
        for (const lv_font_t* font : fonts_loaded_) font_registry_unload_font(fonts_, font);
    }

private:
    struct BuiltStyle {
        const StyleProperty* source;
        lv_style_t style;
    };

    void apply(lv_obj_t* obj) {
        if (as_widget(obj)) lv_obj_add_style(obj, scrollbar_style_, LV_PART_SCROLLBAR);
        if (!lv_obj_get_parent(obj)) return lv_obj_add_style(obj, screen_style_, LV_PART_MAIN);

        const lv_obj_class_t* class_p = lv_obj_get_class(obj);
        if (std::ranges::count(table_.centred_lists, class_p) > 0) {
            lv_obj_set_scroll_snap_y(obj, LV_SCROLL_SNAP_CENTER);
        }
        const Stretch& stretch = stretch_of(class_p);
        for (size_t i = stretch.first; i < stretch.end; ++i) {
            const ThemeRule& rule = table_.rules[i];
            if (rule.class_p == class_p) lv_obj_add_style(obj, rule_styles_[i], rule.selector);
        }
    }

    /// Where a class's rules stand in the table, for the classes last styled: a screen makes the
    /// same few classes again and again, and each looked through the whole table. 8 entries of 8
    /// bytes, any of which may hold any class, so that which classes share one does not follow
    /// where the image happens to place them.
    struct Stretch {
        const lv_obj_class_t* class_p = nullptr;
        uint16_t first = 0;
        uint16_t end = 0;
    };
    static constexpr size_t kStretches = 8;

    /// The stretch of the rules from the class's first to its last.
    const Stretch& stretch_of(const lv_obj_class_t* class_p) {
        for (const Stretch& kept : stretches_) {
            if (kept.class_p == class_p) return kept;
        }
        // The oldest gives way.
        Stretch& stretch = stretches_[next_stretch_];
        next_stretch_ = (next_stretch_ + 1) % kStretches;
        const std::span<const ThemeRule> rules = table_.rules;
        const auto is_its = [&](const ThemeRule& rule) { return rule.class_p == class_p; };
        const auto first = std::ranges::find_if(rules, is_its);
        const auto last = std::ranges::find_if(rules.rbegin(), rules.rend(), is_its);
        stretch = {class_p, 0, 0};
        if (first != rules.end()) {
            stretch.first = uint16_t(first - rules.begin());
            stretch.end = uint16_t(rules.rend() - last);
        }
        return stretch;
    }

    const lv_style_t* style_for(StyleProperties properties) {
        const auto built = std::ranges::find(styles_, properties.data(), &BuiltStyle::source);
        if (built != styles_.end()) return &built->style;

        styles_.push_front({properties.data(), {}});
        lv_style_t* style = &styles_.front().style;
        lv_style_init(style);
        for (const StyleProperty& property : properties) {
            if (property.font_path) {
                lv_style_set_text_font(style, font_at(property.font_path));
            } else {
                lv_style_set_prop(style, property.id, value_of(property));
            }
        }
        return style;
    }

    const lv_font_t* font_at(const char* path) {
        if (std::string_view{path} == table_.font_large) return font_large;
        fonts_loaded_.push_front(font_registry_load_font(fonts_, path));
        return fonts_loaded_.front();
    }

    const ThemeTable& table_;
    daxo::Record<FontRegistry> fonts_{RECORD_FONT_REGISTRY};
    std::forward_list<BuiltStyle> styles_;
    std::forward_list<const lv_font_t*> fonts_loaded_;  // by the styles, beside the three
    // Each rule's style, found once: a search of the built styles for each rule of each object
    // cost more than the rest of the theme's work on it.
    std::unique_ptr<const lv_style_t*[]> rule_styles_;
    const lv_style_t* screen_style_;
    const lv_style_t* scrollbar_style_;
    std::array<Stretch, kStretches> stretches_{};
    uint8_t next_stretch_ = 0;
};

}  // namespace

lv_theme_t* theme_alloc(lv_display_t* display, const ThemeTable& table) {
    return new Theme(display, table);
}

void theme_free(lv_theme_t* theme) {
    delete static_cast<Theme*>(theme);
}

constinit const lv_obj_class_t theme_picker_arrow_lvgl_class = {
    .base_class = &lv_label_class,
    .name = "theme-picker-arrow",
};

constinit const lv_obj_class_t wifi_info_arrow_lvgl_class = {
    .base_class = &lv_label_class,
    .name = "wifi-info-arrow",
};
