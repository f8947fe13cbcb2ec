/*
 * Shows a number within a range as a filled stretch along the longer side of a box. The bar keeps
 * two values: the one that was set, which the getter returns, and the shown one, which drawing
 * uses and an animation moves towards the first. Changing the range goes through setting the
 * value, so both stay inside it.
 */
#include "lib/graphics/extensions.h"
#include "lib/graphics/render/task.h"
#include "lib/graphics/tree/layout.h"

using namespace gfx;

namespace {

constexpr int32_t kDefaultWidth = 260;
constexpr int32_t kDefaultHeight = 13;

lv_bar_t& bar_of(const void* obj) {
    return *static_cast<lv_bar_t*>(const_cast<void*>(obj));
}

// Also the animation's callback, which may bring the same value several times in a row: only a
// change costs a redraw.
void show_value(void* obj, int32_t value) {
    if (std::exchange(bar_of(obj).shown_value, value) != value) lv_obj_invalidate(&bar_of(obj).obj);
}

void draw_indicator(lv_bar_t& bar, lv_layer_t* layer) {
    lv_obj_t* obj = &bar.obj;
    // This also keeps an empty range away from lv_map(), as the shown value then equals the
    // minimum.
    if (bar.shown_value <= bar.min_value) return;
    const lv_area_t room = content_area(obj);
    const Axis axis = width(obj->coords) >= height(obj->coords) ? kX : kY;
    // For a range of 0 to 100, a value of 25 and a room 200 wide, the length is 50. Areas include
    // their last pixel, so the filled part runs from x1 to x1 + 49.
    const int32_t length =
        lv_map(bar.shown_value, bar.min_value, bar.max_value, 0, extent(room, axis));
    lv_area_t filled = room;
    if (axis == kX) {
        filled.x2 = room.x1 + length - 1;
    } else {
        // An upright bar fills from the bottom.
        filled.y1 = room.y2 - length + 1;
    }

    lv_draw_rect_dsc_t rect;
    lv_draw_rect_dsc_init(&rect);
    lv_obj_init_draw_rect_dsc(obj, LV_PART_INDICATOR, &rect);
    // The indicator is a window on a full bar, so that a gradient stays where it is.
    const ClipScope clip(layer, filled);
    const CornerClip track(layer, obj->coords, lv_obj_get_style_radius(obj, LV_PART_MAIN));
    // The indicator's radius moves from the rectangle to this clip, so the rounding follows the
    // filled end and not the end of the full bar.
    const CornerClip ends(layer, filled, std::exchange(rect.radius, 0));
    lv_draw_rect(layer, &rect, &room);
}

struct BarEvents {
    using Codes = gfx::EventCodes<LV_EVENT_DRAW_MAIN>;
    template <lv_event_code_t>
    static void on(const lv_obj_class_t*, lv_event_t* event) {
        draw_indicator(bar_of(event->current_target), lv_event_get_layer(event));
    }
};

}  // namespace

constinit const lv_obj_class_t lv_bar_class = gfx::with_events<BarEvents>({
    .base_class = &lv_obj_class,
    .constructor_cb =
        [](const lv_obj_class_t*, lv_obj_t* obj) {
            bar_of(obj).max_value = 100;
            lv_obj_remove_flag(obj, LV_OBJ_FLAG_SCROLLABLE);
        },
    .name = "bar",
    .width_def = kDefaultWidth,
    .height_def = kDefaultHeight,
    .instance_size = sizeof(lv_bar_t),
});

lv_obj_t* lv_bar_create(lv_obj_t* parent) {
    return create_and_init(lv_bar_class, parent);
}

void lv_bar_set_range(lv_obj_t* obj, int32_t min, int32_t max) {
    lv_bar_t& bar = bar_of(obj);
    // The ends may come in either order; std::clamp() needs them sorted.
    bar.min_value = std::min(min, max);
    bar.max_value = std::max(min, max);
    // Without animation, so that the shown value cannot linger outside the new range.
    lv_bar_set_value(obj, bar.cur_value, LV_ANIM_OFF);
    // Needed even when the shown value stays: 50 fills half of 0 to 100, but a quarter of 0 to
    // 200.
    lv_obj_invalidate(obj);
}

void lv_bar_set_value(lv_obj_t* obj, int32_t value, lv_anim_enable_t animate) {
    lv_bar_t& bar = bar_of(obj);
    bar.cur_value = std::clamp(value, bar.min_value, bar.max_value);
    // A running animation would go on overwriting the shown value with steps towards the old
    // target.
    lv_anim_delete(obj, show_value);
    if (!animate) return show_value(obj, bar.cur_value);
    lv_anim_t anim;
    lv_anim_init(&anim);
    lv_anim_set_var(&anim, obj);
    lv_anim_set_exec_cb(&anim, show_value);
    // Starting from the shown value lets an interrupted animation go on without a jump.
    lv_anim_set_values(&anim, bar.shown_value, bar.cur_value);
    lv_anim_set_duration(&anim, lv_obj_get_style_anim_duration(obj, LV_PART_MAIN));
    lv_anim_start(&anim);
}

int32_t lv_bar_get_value(const lv_obj_t* obj) {
    return bar_of(obj).cur_value;
}

int32_t lv_bar_get_min_value(const lv_obj_t* obj) {
    return bar_of(obj).min_value;
}

int32_t lv_bar_get_max_value(const lv_obj_t* obj) {
    return bar_of(obj).max_value;
}
