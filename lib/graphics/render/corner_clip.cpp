/*
 * Keeps drawing inside a rounded shape by undoing it outside afterwards. Building a CornerClip
 * saves the pixels that the corners cut, and its end queues a task that mixes them back. Both walk
 * the same pixels in the same order, so the saved bytes carry no positions.
 */
#include <algorithm>
#include <vector>

#include "lib/graphics/render/rounded_rect.h"
#include "lib/graphics/render/task.h"

namespace gfx {
namespace {

/// Remembers the pixels in a shape's corners, and later mixes them back in outside the shape.
class RestoreTask : public lv_draw_task_t {
public:
    RestoreTask(const RoundedRect& shape, const lv_area_t& area) : shape_(shape) { clip = area; }

    bool is_needed() const {
        const lv_area_t& box = shape_.area;
        const int32_t radius = shape_.radius;
        // The clip lies within the shape, so it meets a corner only if it reaches both a corner's
        // columns and its rows. In a box of 0 to 99 with radius 10, columns 10 to 89 need nothing
        // saved.
        return (clip.x1 < box.x1 + radius || clip.x2 > box.x2 - radius) &&
               (clip.y1 < box.y1 + radius || clip.y2 > box.y2 - radius);
    }

    void save(const Surface& surface) {
        for_each_cut_pixel([&](int32_t x, int32_t y, lv_opa_t) {
            const uint8_t* pixel = surface.at(x, y);
            saved_.insert(saved_.end(), pixel, pixel + surface.pixel_size());
        });
    }

    void render(const Surface& surface) const override {
        const int32_t size = surface.pixel_size();
        const bool has_alpha = size % 2 == 0;
        const int32_t channels = size - has_alpha;
        const uint8_t* before = saved_.data();
        for_each_cut_pixel([&](int32_t x, int32_t y, lv_opa_t coverage) {
            uint8_t* pixel = surface.at(x, y);
            uint8_t weight = coverage;
            if (has_alpha) {
                // The colour of a transparent pixel must not bleed into the other.
                const uint8_t kept = scale(pixel[channels], coverage);
                // Opaque drawing at coverage 128 over a clear pixel keeps 128 of alpha: the weight
                // is 255 and its colour stays unmixed. The maximum keeps the weight from passing
                // 255 through rounding.
                const uint8_t total =
                    std::max(kept, mix(pixel[channels], before[channels], coverage));
                weight = total > 0 ? uint8_t(kept * 255 / total) : 0;
                pixel[channels] = total;
            }
            for (int32_t i = 0; i < channels; ++i) pixel[i] = mix(pixel[i], before[i], weight);
            before += size;
        });
    }

private:
    template <typename Visit>
    void for_each_cut_pixel(Visit visit) const {
        // The clip lies within the shape, where a row is covered but for its ends: only the
        // columns of the corners' squares are looked at.
        const int32_t left_end = std::min(clip.x2, shape_.area.x1 + shape_.radius - 1);
        // Starting past left_end keeps a column from being visited twice where the corners meet.
        const int32_t right_start =
            std::max({clip.x1, left_end + 1, shape_.area.x2 - shape_.radius + 1});
        const auto visit_cut = [&](int32_t x, int32_t y) {
            const lv_opa_t coverage = shape_.coverage(x, y);
            if (coverage != LV_OPA_COVER) visit(x, y, coverage);
        };
        for (int32_t y = clip.y1; y <= clip.y2; ++y) {
            if (shape_.inset(y) == 0) continue;
            for (int32_t x = clip.x1; x <= left_end; ++x) visit_cut(x, y);
            for (int32_t x = right_start; x <= clip.x2; ++x) visit_cut(x, y);
        }
    }

    RoundedRect shape_;
    std::vector<uint8_t> saved_;
};

}  // namespace

CornerClip::CornerClip(lv_layer_t* layer, const lv_area_t& area, int32_t radius) : layer_(layer) {
    const lv_area_t visible = visible_part(layer, area);
    if (radius <= 0 || is_empty(visible)) return;
    auto task = std::make_unique<RestoreTask>(RoundedRect(area, radius), visible);
    if (!task->is_needed()) return;
    // What is queued so far must be in the buffer before its pixels are saved, or restoring them
    // would wipe it from the corners.
    render(layer);
    task->save(Surface(*layer->draw_buf, layer->buf_area.x1, layer->buf_area.y1));
    restore_ = std::move(task);
}

CornerClip::~CornerClip() {
    if (!restore_) return;
    // Read before the move, since the order in which a call's arguments are set up is not fixed.
    const lv_area_t clip = restore_->clip;
    queue(layer_, clip, std::move(restore_));
}

}  // namespace gfx
