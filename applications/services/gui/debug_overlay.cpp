/*
 * Draws a thin frame around each visible object of a screen, for checking layouts. An empty object
 * added to the root serves as a handle: the root's draw event finds the screen through it and
 * leaves it out of the walk over the object tree.
 */
#include "applications/services/gui/debug_overlay.h"

#include "applications/services/gui/widget_class.h"

namespace {

constexpr lv_color_t kGreyOutline = rgb_color(0x808080);
constexpr lv_color_t kColourOutline = rgb_color(0x500000);

void outline_children(const lv_obj_t* parent, const lv_obj_t* overlay, lv_layer_t* layer,
                      const lv_draw_rect_dsc_t& outline) {
    // The library returns null past the last child, which ends the loop. A hidden object is
    // skipped with all its descendants.
    for (int32_t i = 0; const lv_obj_t* child = lv_obj_get_child(parent, i); ++i) {
        if (child == overlay || lv_obj_has_flag(child, LV_OBJ_FLAG_HIDDEN)) continue;
        const lv_area_t area = coords_of(child);
        lv_draw_rect(layer, &outline, &area);
        outline_children(child, overlay, layer, outline);
    }
}

void on_root_drawn(lv_event_t* event) {
    const auto* overlay = static_cast<const lv_obj_t*>(lv_event_get_user_data(event));
    lv_layer_t* layer = lv_event_get_layer(event);
    // Members not named are zero, so the background is transparent and only the border is drawn.
    const lv_draw_rect_dsc_t outline{
        .border_color = layer->color_format == LV_COLOR_FORMAT_L8 ? kGreyOutline : kColourOutline,
        .border_width = 1,
        .border_opa = LV_OPA_50,
        .border_side = LV_BORDER_SIDE_FULL,
    };
    outline_children(lv_obj_get_screen(overlay), overlay, layer, outline);
}

}  // namespace

void debug_overlay_add(lv_obj_t* root) {
    lv_obj_t* overlay = lv_obj_create(root);
    // The theme's styles could give the overlay a background that covers the root.
    lv_obj_remove_style_all(overlay);
    // Keeps the overlay from taking a place in the root's layout or moving when it scrolls.
    lv_obj_add_flag(overlay, lv_obj_flag_t(LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_FLOATING));
    lv_obj_remove_flag(overlay, LV_OBJ_FLAG_SCROLLABLE);
    lv_obj_set_size(overlay, lv_pct(100), lv_pct(100));
    // This event comes after the root's children are drawn, so they do not paint over the
    // outlines.
    gfx::add_event_cb<LV_EVENT_DRAW_POST>(root, on_root_drawn, overlay);
}
