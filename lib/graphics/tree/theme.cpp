/*
 * Styles an object from its display's theme and picks fonts from that theme. Applying runs two
 * nested recursions: through the object's classes from the base up, and at each class through the
 * themes from the outermost parent down. The object's class pointer changes on the way and is its
 * own again at the end.
 */
#include "lib/graphics/lvgl.h"
#include "lib/graphics/tree/node.h"

namespace {

void apply_with_parents(lv_theme_t* theme, lv_obj_t* obj) {
    if (theme->parent) apply_with_parents(theme->parent, obj);
    if (theme->apply_cb) theme->apply_cb(theme, obj);
}

/// Themes tell objects by their class, so the object poses as each class that it inherits from.
void apply_as(const lv_obj_class_t* level, lv_theme_t* theme, lv_obj_t* obj) {
    // The climb ends at the first class that does not inherit theming; that class is still applied
    // itself.
    if (level->theme_inheritable && level->base_class) apply_as(level->base_class, theme, obj);
    // Set after the recursion, so that the outermost call writes last and leaves the object its
    // real class.
    obj->class_p = level;
    apply_with_parents(theme, obj);
}

lv_theme_t* theme_of(const lv_obj_t* obj) {
    return lv_display_get_theme(obj ? lv_obj_get_display(obj) : nullptr);
}

const lv_font_t* theme_font(const lv_obj_t* obj, const lv_font_t* lv_theme_t::*font) {
    const lv_theme_t* theme = theme_of(obj);
    // A missing theme and a theme without this font both fall back to the default font.
    return theme && theme->*font ? theme->*font : lv_font_get_default();
}

}  // namespace

void lv_theme_apply(lv_obj_t* obj) {
    lv_theme_t* theme = theme_of(obj);
    if (!theme) return;
    // A new object has none to remove.
    if (!obj->node->styles.empty()) lv_obj_remove_style_all(obj);
    const bool gathering = gfx::begin_theming(obj);
    apply_as(obj->class_p, theme, obj);
    // Only a call whose begin_theming() returned true closes the gathering.
    if (gathering) gfx::end_theming();
}

const lv_font_t* lv_theme_get_font_small(lv_obj_t* obj) {
    return theme_font(obj, &lv_theme_t::font_small);
}

const lv_font_t* lv_theme_get_font_normal(lv_obj_t* obj) {
    return theme_font(obj, &lv_theme_t::font_normal);
}

const lv_font_t* lv_theme_get_font_large(lv_obj_t* obj) {
    return theme_font(obj, &lv_theme_t::font_large);
}
