// From an object's styles to what the drawing functions take.

#include "lib/graphics/lvgl.h"
#include "lib/graphics/render/surface.h"
#include "lib/graphics/tree/box_style.h"

namespace {

// Opacities compound up the tree: about half on an object and half on its parent leave about a
// quarter for whatever it draws. The walk ends early at full transparency, since no further factor
// can bring anything back.
lv_opa_t faded(lv_opa_t opa, const lv_obj_t* obj, lv_part_t part) {
    // The main part's own opacity is the first factor that the loop takes, at the object itself,
    // so applying it here too would count it twice.
    if (part != LV_PART_MAIN) opa = gfx::scale(opa, lv_obj_get_style_opa(obj, part));
    // Few objects and ancestors set an opacity, so most are passed over without a lookup.
    for (; obj && opa != LV_OPA_TRANSP; obj = obj->parent) {
        opa = gfx::scale(opa, lv_opa_t(gfx::main_number<LV_STYLE_OPA>(obj)));
    }
    return opa;
}

// A complete gradient descriptor with a direction wins over the separate gradient properties.
// Without either, the result is an empty descriptor with no stops.
lv_grad_dsc_t gradient_of(const lv_obj_t* obj, lv_part_t part) {
    const lv_grad_dsc_t* whole = lv_obj_get_style_bg_grad(obj, part);
    if (whole && whole->dir != LV_GRAD_DIR_NONE) return *whole;

    const lv_grad_dir_t dir = lv_obj_get_style_bg_grad_dir(obj, part);
    if (dir == LV_GRAD_DIR_NONE) return {};
    // The two stops are built from the background's main and gradient colours, each with its own
    // opacity. Their positions are cut to a byte, so styles must keep them within 0 to 255: 256
    // would wrap to 0.
    return {
        .stops = {{lv_obj_get_style_bg_color(obj, part), lv_obj_get_style_bg_main_opa(obj, part),
                   uint8_t(lv_obj_get_style_bg_main_stop(obj, part))},
                  {lv_obj_get_style_bg_grad_color(obj, part),
                   lv_obj_get_style_bg_grad_opa(obj, part),
                   uint8_t(lv_obj_get_style_bg_grad_stop(obj, part))}},
        .stops_count = 2,
        .dir = dir,
    };
}

// The distance from an object's edge to its content on one side. With a padding of 8 and a border
// of 2 on the left side only, the left space is 10 and the right space 8.
int32_t space(const lv_obj_t* obj, lv_part_t part, lv_style_prop_t padding, lv_border_side_t side) {
    const int32_t border = lv_obj_get_style_border_width(obj, part);
    // The mask is tested before the && joins it, as & binds tighter. A side without a border gets
    // no room for one, even when the width is set.
    const bool bordered = border > 0 && lv_obj_get_style_border_side(obj, part) & side;
    return lv_obj_get_style_prop(obj, part, padding).num + (bordered ? border : 0);
}

}  // namespace

// In each of these four, the padding property and the border bit must name the same side, or the
// content would shift by another side's border.
int32_t lv_obj_get_style_space_left(const lv_obj_t* obj, lv_part_t part) {
    return space(obj, part, LV_STYLE_PAD_LEFT, LV_BORDER_SIDE_LEFT);
}

int32_t lv_obj_get_style_space_right(const lv_obj_t* obj, lv_part_t part) {
    return space(obj, part, LV_STYLE_PAD_RIGHT, LV_BORDER_SIDE_RIGHT);
}

int32_t lv_obj_get_style_space_top(const lv_obj_t* obj, lv_part_t part) {
    return space(obj, part, LV_STYLE_PAD_TOP, LV_BORDER_SIDE_TOP);
}

int32_t lv_obj_get_style_space_bottom(const lv_obj_t* obj, lv_part_t part) {
    return space(obj, part, LV_STYLE_PAD_BOTTOM, LV_BORDER_SIDE_BOTTOM);
}

// Sets only what styles decide, so the caller must initialise the descriptor first, as the bar
// does with lv_draw_rect_dsc_init().
void lv_obj_init_draw_rect_dsc(lv_obj_t* obj, lv_part_t part, lv_draw_rect_dsc_t* dsc) {
    dsc->radius = lv_obj_get_style_radius(obj, part);
    dsc->bg_opa = faded(lv_obj_get_style_bg_opa(obj, part), obj, part);
    dsc->bg_color = lv_obj_get_style_bg_color(obj, part);
    dsc->bg_grad = gradient_of(obj, part);
    dsc->border_width = lv_obj_get_style_border_width(obj, part);
    // Without a border, its colour, opacity and sides keep what the descriptor held, which spares
    // their lookups and another walk up the ancestors.
    if (dsc->border_width <= 0) return;
    dsc->border_color = lv_obj_get_style_border_color(obj, part);
    dsc->border_opa = faded(lv_obj_get_style_border_opa(obj, part), obj, part);
    dsc->border_side = lv_obj_get_style_border_side(obj, part);
}

// The text, flags and scroll offsets are the caller's to fill in.
void lv_obj_init_draw_label_dsc(lv_obj_t* obj, lv_part_t part, lv_draw_label_dsc_t* dsc) {
    dsc->font = lv_obj_get_style_text_font(obj, part);
    dsc->color = lv_obj_get_style_text_color(obj, part);
    dsc->opa = faded(lv_obj_get_style_text_opa(obj, part), obj, part);
    // The summary lookups below take no part and answer for the main one, so other parts go
    // through the general getters.
    if (part != LV_PART_MAIN) {
        dsc->letter_space = lv_obj_get_style_text_letter_space(obj, part);
        dsc->line_space = lv_obj_get_style_text_line_space(obj, part);
        dsc->align = lv_obj_get_style_text_align(obj, part);
        return;
    }
    // Few styles set these: each ancestor that none of its styles can give them costs a test, no
    // lookup.
    dsc->letter_space = gfx::inherited_number<LV_STYLE_TEXT_LETTER_SPACE>(obj);
    dsc->line_space = gfx::inherited_number<LV_STYLE_TEXT_LINE_SPACE>(obj);
    dsc->align = lv_text_align_t(gfx::inherited_number<LV_STYLE_TEXT_ALIGN>(obj));
}

void lv_obj_init_draw_image_dsc(lv_obj_t* obj, lv_part_t part, lv_draw_image_dsc_t* dsc) {
    dsc->opa = faded(lv_obj_get_style_image_opa(obj, part), obj, part);
    dsc->recolor = lv_obj_get_style_image_recolor(obj, part);
    // Not faded with the rest: this is the strength of the tint, and a fading image should keep
    // its colour.
    dsc->recolor_opa = lv_obj_get_style_image_recolor_opa(obj, part);
}
