// The walk over the object tree that turns it into drawing tasks.

#include <memory>

#include "lib/graphics/extensions.h"
#include "lib/graphics/render/task.h"
#include "lib/graphics/tree/box_style.h"
#include "lib/graphics/tree/display.h"
#include "lib/graphics/tree/event.h"

using namespace gfx;

namespace {

/// An object with a blend mode is drawn in strips of at most this size: the whole front display.
constexpr int32_t kStripBytes = 8 * 1024;

void paint_children(lv_obj_t* obj, lv_layer_t* layer) {
    if (obj->node->children.empty()) return;
    const ClipScope clip(layer, obj->coords);
    if (clip.is_empty()) return;
    const bool rounded = main_number<LV_STYLE_CLIP_CORNER>(obj);
    const CornerClip corners(layer, obj->coords,
                             rounded ? lv_obj_get_style_radius(obj, LV_PART_MAIN) : 0);
    for_each_child(obj, [layer](lv_obj_t* child) { paint(child, layer); });
}

void paint_directly(lv_obj_t* obj, lv_layer_t* layer) {
    draw_main(obj, layer);
    paint_children(obj, layer);
    draw_post(obj, layer);
}

// The two ends of a strip are out of line: paint_blended() stands on the stack once for each
// generation that has a blend mode.

/// When the one task that draws the object can take the blend itself, it goes to the layer below,
/// and the strip is neither rendered nor blended.
[[gnu::noinline]] bool blend_directly(lv_layer_t* strip, lv_layer_t* layer, lv_blend_mode_t mode) {
    lv_draw_task_t* only = strip->draw_task_head;
    if (!only || only->next || strip->_rendered || !only->blend_as_own_layer(mode)) return false;
    strip->draw_task_head = strip->draw_task_tail = nullptr;
    strip->draw_task_count = 0;
    queue(layer, only->clip, std::unique_ptr<lv_draw_task_t>(only));
    render(layer);
    return true;
}

/// Renders what the strip holds and blends it onto the layer below.
[[gnu::noinline]] void blend_strip(lv_layer_t* strip, lv_layer_t* layer, lv_blend_mode_t mode) {
    render(strip);
    const lv_draw_image_dsc_t image{
        .src = strip->draw_buf, .opa = LV_OPA_COVER, .blend_mode = mode};
    lv_draw_image(layer, &image, &strip->buf_area);
    render(layer);
}

/// The object is blended as a whole, so it is first drawn by itself on a clear layer.
[[gnu::noinline]] void paint_blended(lv_obj_t* obj, lv_layer_t* layer, lv_blend_mode_t mode) {
    const lv_area_t area = layer->_clip_area;
    const int32_t stride = width(area) * int32_t(sizeof(lv_color32_t));
    const int32_t rows = std::clamp<int32_t>(kStripBytes / stride, 1, height(area));
    // The heap's blocks come cleared, so only a strip after the first is cleared again.
    const size_t size = size_t(stride) * rows;
    const auto pixels = std::make_unique_for_overwrite<uint8_t[]>(size);

    for (int32_t y = area.y1; y <= area.y2; y += rows) {
        lv_draw_buf_t buffer;
        lv_draw_buf_init(&buffer, width(area), std::min(rows, area.y2 - y + 1),
                         LV_COLOR_FORMAT_ARGB8888, stride, pixels.get(), size);
        if (y != area.y1) lv_draw_buf_clear(&buffer, nullptr);
        lv_layer_t strip = make_layer(&buffer, area.x1, y);
        paint_directly(obj, &strip);
        if (!blend_directly(&strip, layer, mode)) blend_strip(&strip, layer, mode);
    }
}

}  // namespace

void gfx::paint(lv_obj_t* obj, lv_layer_t* layer) {
    if (lv_obj_has_flag(obj, LV_OBJ_FLAG_HIDDEN)) return;
    const ClipScope clip(layer, drawn_area(obj));
    // Few objects have styles that may set these, and the others are passed without a lookup.
    if (clip.is_empty() || main_number<LV_STYLE_OPA>(obj) == LV_OPA_TRANSP) return;

    const auto mode = lv_blend_mode_t(main_number<LV_STYLE_BLEND_MODE>(obj));
    if (mode == LV_BLEND_MODE_NORMAL) {
        paint_directly(obj, layer);
    } else {
        paint_blended(obj, layer, mode);
    }
}
