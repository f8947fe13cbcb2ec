/*
 * Draws a vertical scroll bar for a widget and scrolls the widget on the Up and Down keys. Showing
 * the bar writes an opacity into the object's own style for LV_PART_SCROLLBAR and starts a delayed
 * fade that keeps writing it; drawing reads it back along with the sizes and colours of that part.
 * The style is the state that links the two, so hiding has to stop the animation as well.
 */
#include "applications/services/gui/scrollbar.h"

#include "applications/services/input/input.h"

namespace {

constexpr uint32_t kFadeDelayMs = 2000;
constexpr uint32_t kFadeDurationMs = 350;
constexpr int32_t kStepsPerScreen = 8;

void set_opacity(void* obj, int32_t opacity) {
    lv_obj_set_style_bg_opa(static_cast<lv_obj_t*>(obj), lv_opa_t(opacity), LV_PART_SCROLLBAR);
}

// LVGL keeps one animation per object and callback, so a new scroll replaces the earlier fade and
// the delay starts again: the bar is gone 2000 + 350 = 2350 ms after the latest scroll.
void show_then_fade(lv_obj_t* obj) {
    set_opacity(obj, LV_OPA_COVER);
    lv_anim_t fade;
    lv_anim_init(&fade);
    lv_anim_set_var(&fade, obj);
    lv_anim_set_exec_cb(&fade, set_opacity);
    lv_anim_set_path_cb(&fade, lv_anim_path_ease_out);
    lv_anim_set_values(&fade, LV_OPA_COVER, LV_OPA_TRANSP);
    lv_anim_set_delay(&fade, kFadeDelayMs);
    lv_anim_set_duration(&fade, kFadeDurationMs);
    lv_anim_start(&fade);
}

lv_area_t track_area(const lv_obj_t* obj) {
    const lv_area_t coords = coords_of(obj);
    const int32_t right = coords.x2 - lv_obj_get_style_pad_right(obj, LV_PART_SCROLLBAR);
    return {
        .x1 = right - lv_obj_get_style_width(obj, LV_PART_SCROLLBAR) + 1,
        .y1 = coords.y1 + lv_obj_get_style_pad_top(obj, LV_PART_SCROLLBAR),
        .x2 = right,
        .y2 = coords.y2 - lv_obj_get_style_pad_bottom(obj, LV_PART_SCROLLBAR),
    };
}

void draw_track(const lv_obj_t* obj, lv_layer_t* layer, const lv_area_t& track) {
    // The product makes the track fade with the thumb, since the animation changes bg_opa alone.
    // At 255 with an outline opacity of 51 it gives 255 * 51 / 256 = 50.
    const lv_draw_rect_dsc_t rect{
        .bg_opa = lv_opa_t(lv_obj_get_style_bg_opa(obj, LV_PART_SCROLLBAR) *
                           lv_obj_get_style_outline_opa(obj, LV_PART_SCROLLBAR) / 256),
        .bg_color = lv_obj_get_style_outline_color(obj, LV_PART_SCROLLBAR),
    };
    lv_draw_rect(layer, &rect, &track);
}

// The most derived class with a callback decides alone: if it returns false, the default thumb is
// drawn and no base class is asked.
bool draw_class_thumb(lv_obj_t* obj, lv_layer_t* layer, const lv_area_t& track) {
    for (const lv_obj_class_t* level = lv_obj_get_class(obj); level; level = level->base_class) {
        const WidgetClassData* data = widget_class_data(level);
        if (data && data->draw_scrollbar_thumb) {
            return data->draw_scrollbar_thumb(obj, layer, &track);
        }
    }
    return false;
}

void draw_default_thumb(const lv_obj_t* obj, lv_layer_t* layer, const lv_area_t& track) {
    const int32_t above = lv_obj_get_scroll_top(obj);
    const int32_t unseen = above + lv_obj_get_scroll_bottom(obj);

    lv_area_t thumb = track;
    if (unseen > 0) {
        const int32_t height = lv_obj_get_height(obj);
        const int32_t track_length = lv_area_get_height(&track);
        const int32_t length = std::max(height * track_length / (height + unseen),
                                        lv_obj_get_style_length(obj, LV_PART_SCROLLBAR));
        // Rounded up, so that the first scrolled pixel already moves the thumb. With height, track
        // and unseen all 64, length is 32: above = 1 gives (32 + 63) / 64 = 1, and above = 64
        // gives 32, which ends the thumb on the track's last row.
        thumb.y1 = track.y1 + (above * (track_length - length) + unseen - 1) / unseen;
        thumb.y2 = thumb.y1 + length - 1;
    }
    const lv_draw_rect_dsc_t rect{
        .radius = lv_obj_get_style_radius(obj, LV_PART_SCROLLBAR),
        .bg_opa = lv_obj_get_style_bg_opa(obj, LV_PART_SCROLLBAR),
        .bg_color = lv_obj_get_style_bg_color(obj, LV_PART_SCROLLBAR),
    };
    lv_draw_rect(layer, &rect, &thumb);
}

void draw(lv_obj_t* obj, lv_layer_t* layer) {
    if (lv_obj_get_scroll_top(obj) <= 0 && lv_obj_get_scroll_bottom(obj) <= 0) return;
    const lv_area_t track = track_area(obj);
    draw_track(obj, layer, track);
    if (!draw_class_thumb(obj, layer, track)) draw_default_thumb(obj, layer, track);
}

}  // namespace

void scrollbar_hide(Widget* widget) {
    // Deleted first, or a pending fade would write the opacity again and bring the bar back.
    lv_anim_delete(widget, set_opacity);
    set_opacity(widget, LV_OPA_TRANSP);
}

void scrollbar_show(Widget* widget) {
    show_then_fade(widget);
}

void scrollbar_draw(Widget* widget, lv_layer_t* layer) {
    draw(widget, layer);
}

bool scrollbar_handle_input(Widget* widget, const InputEvent& event) {
    if (event.type != InputTypeShort) return false;
    if (event.key != InputKeyUp && event.key != InputKeyDown) return false;
    const int32_t step =
        lv_display_get_vertical_resolution(lv_obj_get_display(widget)) / kStepsPerScreen;
    lv_obj_scroll_by_bounded(widget, 0, event.key == InputKeyUp ? -step : step, LV_ANIM_OFF);
    return true;
}
