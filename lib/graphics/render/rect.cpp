/*
 * Draws a rectangle as up to two queued tasks, the fill first and the border over it. Both take
 * their outline from a RoundedRect: its inset tells how far the corners reach into a row, and its
 * coverage fades the pixels there. A Ramp gives the fill its colours, by column for a horizontal
 * gradient and by row otherwise. A square, opaque fill that covers the layer's whole clip area
 * also lets the tasks hidden beneath it be dropped.
 */
#include <array>
#include <span>

#include "lib/graphics/render/rounded_rect.h"
#include "lib/graphics/render/task.h"

using namespace gfx;

namespace {

/// A colour for each position along one axis of an area.
class Ramp {
public:
    // Without a gradient both colours are the same and the axis stays vertical, so render() takes
    // the way by rows.
    Ramp(const lv_draw_rect_dsc_t& dsc, const lv_area_t& area)
        : from_(lv_color_to_32(dsc.bg_color, dsc.bg_opa)), to_(from_) {
        if (dsc.bg_grad.dir == LV_GRAD_DIR_NONE) return;
        const auto& [first, last] = dsc.bg_grad.stops;
        axis_ = dsc.bg_grad.dir == LV_GRAD_DIR_HOR ? kX : kY;
        from_ = lv_color_to_32(first.color, scale(first.opa, dsc.bg_opa));
        to_ = lv_color_to_32(last.color, scale(last.opa, dsc.bg_opa));
        // The cap bounds the distance that at() multiplies by 255 in 32 bits. Stops are in 256ths
        // of the size: over 100 pixels, a stop at 255 lands on 255 * 100 >> 8 = 99, the last one.
        const int64_t size = std::min(extent(area, axis_), kMaxExtent);
        begin_ = start(area, axis_) + int32_t(first.frac * size >> 8);
        end_ = start(area, axis_) + int32_t(last.frac * size >> 8);
    }

    lv_color32_t at(int32_t position) const {
        // These two tests also guard the division: past them begin_ is less than end_, even if the
        // stops coincide or are reversed. Between 0 and 99, position 50 gives 50 * 255 / 99 = 128,
        // about half of each colour.
        if (position <= begin_) return from_;
        if (position >= end_) return to_;
        return mix(to_, from_, uint8_t((position - begin_) * 255 / (end_ - begin_)));
    }

    bool is_horizontal() const { return axis_ == kX; }
    /// The same colour everywhere, as without a gradient.
    bool is_flat() const { return from_ == to_; }
    bool is_opaque() const { return from_.alpha == LV_OPA_COVER && to_.alpha == LV_OPA_COVER; }

private:
    lv_color32_t from_, to_;
    Axis axis_ = kY;
    int32_t begin_ = 0, end_ = 0;
};

class FillTask : public lv_draw_task_t {
public:
    FillTask(const RoundedRect& shape, const Ramp& ramp) : shape_(shape), ramp_(ramp) {}

    void render(const Surface& surface) const override {
        if (ramp_.is_horizontal()) return shade_across(surface);
        for (int32_t y = clip.y1; y <= clip.y2; ++y) {
            if (ramp_.is_flat() && shape_.inset(y) == 0) {
                // The rows between the corners at once: one by one, finding each row and its
                // format cost more than filling it.
                const int32_t last_row = std::min(clip.y2, shape_.area.y2 - shape_.radius);
                const int32_t first = std::max(clip.x1, shape_.area.x1);
                const int32_t last = std::min(clip.x2, shape_.area.x2);
                surface.fill_rows(first, y, last_row, last - first + 1, ramp_.at(y));
                // The loop's own step then goes on to the first row of the bottom corners: with
                // rows 0 to 49 and radius 5, last_row is 44 and the next row is 45.
                y = last_row;
            } else {
                fill_row(surface, y, ramp_.at(y));
            }
        }
    }

private:
    /// Every row between the corners has the same colours, which each piece finds once for all
    /// of them: found for each pixel, the ramp's division cost more than the blending.
    void shade_across(const Surface& surface) const {
        std::array<lv_color32_t, Surface::kPiece> piece;
        for (int32_t x = clip.x1; x <= clip.x2; x += Surface::kPiece) {
            const auto colors = std::span(piece).first(std::min(Surface::kPiece, clip.x2 - x + 1));
            // Tells whether the piece holds the plain colours. A corner row overwrites them with
            // faded ones and so clears this, and the next row between the corners finds them
            // again.
            bool unfaded = false;
            for (int32_t y = clip.y1; y <= clip.y2; ++y) {
                const bool corner = shape_.inset(y) != 0;
                if (corner || !unfaded) {
                    for (size_t i = 0; i < colors.size(); ++i) {
                        const lv_color32_t color = ramp_.at(x + int32_t(i));
                        colors[i] =
                            corner ? faded(color, shape_.coverage(x + int32_t(i), y)) : color;
                    }
                    unfaded = !corner;
                }
                surface.blend(x, y, colors);
            }
        }
    }

    void fill_row(const Surface& surface, int32_t y, lv_color32_t color) const {
        const int32_t inset = shape_.inset(y);
        const int32_t first = std::max(clip.x1, shape_.area.x1 + inset);
        const int32_t last = std::min(clip.x2, shape_.area.x2 - inset);
        surface.fill(first, y, last - first + 1, color);
        if (inset == 0) return;
        const auto corner = [&](int32_t x) { return faded(color, shape_.coverage(x, y)); };
        // Where the clip does not reach into a corner, first is clip.x1 or last is clip.x2, and
        // the range on that side is empty.
        surface.shade(clip.x1, std::min(clip.x2, first - 1), y, corner);
        surface.shade(std::max(clip.x1, last + 1), clip.x2, y, corner);
    }

    RoundedRect shape_;
    Ramp ramp_;
};

class BorderTask : public lv_draw_task_t {
public:
    BorderTask(const RoundedRect& outer, const lv_draw_rect_dsc_t& dsc)
        : outer_(outer),
          inner_(hole(outer, dsc)),
          color_(lv_color_to_32(dsc.border_color, dsc.border_opa)) {}

    void render(const Surface& surface) const override {
        const lv_area_t& hole = inner_.area;
        for (int32_t y = clip.y1; y <= clip.y2; ++y) {
            const auto ring = [&](int32_t x) {
                // The border's share is what the outer shape covers and the hole does not: a pixel
                // covered 255 by the outer shape and 64 by the hole keeps 191.
                return faded(color_, scale(outer_.coverage(x, y), 255 - inner_.coverage(x, y)));
            };
            // A row above or below the hole is border from end to end, as is every row when the
            // border is too thick to leave a hole. In the others the middle is skipped.
            if (is_empty(hole) || y < hole.y1 || y > hole.y2) {
                surface.shade(clip.x1, clip.x2, y, ring);
                continue;
            }
            const int32_t inset = inner_.inset(y);
            surface.shade(clip.x1, std::min(clip.x2, hole.x1 + inset - 1), y, ring);
            surface.shade(std::max(clip.x1, hole.x2 - inset + 1), clip.x2, y, ring);
        }
    }

private:
    static RoundedRect hole(const RoundedRect& outer, const lv_draw_rect_dsc_t& dsc) {
        // The radius shrinks by the same thickness, so the border stays equally wide round a
        // corner. With only a bottom border of 2 on a box of 0 to 99 with radius 10, the hole
        // spans -12 to 111 across and ends at row 97: its rounded corners fall outside the box,
        // and the border's upper edge is straight.
        const int32_t thickness = std::min(dsc.border_width, kMaxExtent);
        // On a side without a border, the hole reaches out past the corners.
        const auto inset = [&](lv_border_side_t side) {
            return dsc.border_side & side ? thickness : -(thickness + outer.radius);
        };
        const lv_area_t& box = outer.area;
        return {{box.x1 + inset(LV_BORDER_SIDE_LEFT), box.y1 + inset(LV_BORDER_SIDE_TOP),
                 box.x2 - inset(LV_BORDER_SIDE_RIGHT), box.y2 - inset(LV_BORDER_SIDE_BOTTOM)},
                outer.radius - thickness};
    }

    RoundedRect outer_, inner_;
    lv_color32_t color_;
};

void draw_fill(lv_layer_t* layer, const lv_draw_rect_dsc_t& dsc, RoundedRect shape) {
    // Made before the shape may shrink, so that the gradient still spans the whole rectangle.
    const Ramp ramp(dsc, shape.area);
    // Only an opaque border on all four sides hides the pixel that the fill gives up at its edge.
    const bool framed = dsc.border_width > 0 && dsc.border_opa == LV_OPA_COVER &&
                        dsc.border_side == LV_BORDER_SIDE_FULL;
    // The fill would otherwise shine through the soft edge of the border's corners.
    if (framed && shape.radius > 0) shape = {grown(shape.area, -1), shape.radius - 1};
    // Tested on the shape as it will be filled, after any shrinking. Dropping comes before the
    // fill is queued, so it concerns only earlier tasks.
    if (shape.radius == 0 && ramp.is_opaque() && contains(shape.area, layer->_clip_area)) {
        drop_hidden_tasks(layer, layer->_clip_area);
    }
    queue<FillTask>(layer, shape.area, shape, ramp);
}

}  // namespace

void lv_draw_rect_dsc_init(lv_draw_rect_dsc_t* dsc) {
    *dsc = {
        .bg_opa = LV_OPA_COVER,
        .bg_color = lv_color_white(),
        .bg_grad = {.stops = {{lv_color_white(), LV_OPA_COVER, 0},
                              {lv_color_black(), LV_OPA_COVER, 255}},
                    .stops_count = 2},
        .border_opa = LV_OPA_COVER,
        .border_side = LV_BORDER_SIDE_FULL,
    };
}

void lv_draw_rect(lv_layer_t* layer, const lv_draw_rect_dsc_t* dsc, const lv_area_t* area) {
    // draw_fill() takes a copy of the shape, so shrinking the fill leaves the border's outline as
    // it is.
    const RoundedRect shape(*area, dsc->radius);
    if (dsc->bg_opa != LV_OPA_TRANSP) draw_fill(layer, *dsc, shape);
    if (dsc->border_width > 0 && dsc->border_opa != LV_OPA_TRANSP) {
        queue<BorderTask>(layer, *area, shape, *dsc);
    }
}
