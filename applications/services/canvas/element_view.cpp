#include "applications/services/canvas/element_view.h"

#include <algorithm>

#include "applications/services/canvas/rectangle_widget.h"
#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/gui/modules/label.h"
#include "lib/daxo/bind.h"

namespace {

static_assert(int{RectangleFillGradientV} == RectangleWidgetBackgroundGradientV);

constexpr char kCountdownFont[] = "/ext/apps_assets/shared/fonts/vesk_superscript_7.font";

template <typename Signed>
constexpr Signed saturated(uint32_t value) {
    return std::min<uint32_t>(value, std::numeric_limits<Signed>::max());
}

/// The graphics library reads the upper bits of a size as "percent" or "content".
constexpr int32_t to_size(uint32_t pixels) {
    return saturated<int16_t>(pixels);
}

constexpr int32_t anchor(int32_t extent, bool is_at_end, bool is_centred) {
    return is_at_end ? extent : is_centred ? extent / 2 : 0;
}

}  // namespace

ElementView::ElementView(Widget* parent, const CanvasElement& element)
    : parent_(parent), type_(element.type()), display_(element.display) {}

void ElementView::show(const CanvasElement& element) {
    daxo_check(can_show(element));
    std::visit([this](const auto& content) { apply(content); }, element.content);
    place(element);
}

/// Makes the view on first use. Every view begins with its `Widget`.
template <typename View>
View* ElementView::view(View* (*alloc)(Widget*)) {
    if (!widget_) widget_.reset(reinterpret_cast<Widget*>(alloc(parent_)));
    return reinterpret_cast<View*>(widget_.get());
}

void ElementView::apply(const CanvasImage& content) {
    Image* image = view(image_alloc);
    image_set_source_no_cache(image, content.file_path.c_str());
    image_set_opacity(image, content.opacity);
}

void ElementView::apply(const CanvasAnimPlayer& animation) {
    AnimPlayer* player = view(anim_player_alloc);
    anim_player_set_frame_callback(player, daxo::thunk<&ElementView::on_frame>, this);
    if (anim_player_set_source(player, animation.file_path.c_str())) {
        anim_player_set_section(player, animation.flags, animation.section.c_str());
        // Only then: starting a player that runs would advance it by a frame.
        if (std::exchange(has_animation_ended_, false)) anim_player_start(player);
    }
    widget_set_opacity(widget_, animation.opacity);
}

void ElementView::on_frame(AnimPlayer*, const AnimFileFrameInfo* frame) {
    has_animation_ended_ = frame->flags & AnimFileFrameFlagFinished;
}

void ElementView::apply(const CanvasText& text) {
    Label* label = view(label_alloc);
    label_set_text(label, text.text_str.c_str());
    label_set_font(label, text.font_path.c_str());
    label_set_text_color(label, text.color);
    text.width ? widget_set_width(widget_, to_size(text.width)) : widget_set_width_content(widget_);

    if (text.scroll_rate_cpm == 0) {
        return label_set_long_content_mode(label, LabelLongContentModeClip);
    }
    label_set_long_content_anim_start_delay(label, saturated<int32_t>(text.scroll_start_delay));
    label_set_long_content_anim_repeat_delay(label, saturated<int32_t>(text.scroll_repeat_delay));
    label_set_long_content_mode(label, LabelLongContentModeScrollCircular);
    label_set_long_content_anim_speed(label, text.scroll_rate_cpm);
}

void ElementView::apply(const CanvasCountdown& content) {
    Countdown* countdown = view(countdown_alloc);
    countdown_set_text_color(countdown, content.color);
    countdown_set_text_font(countdown, kCountdownFont);
    countdown_begin(countdown, content.timestamp, content.direction, content.hours);
}

void ElementView::apply(const CanvasRectangle& shape) {
    RectangleWidget* rectangle = view(rectangle_widget_alloc);
    rectangle_widget_set_size(rectangle, to_size(shape.width), to_size(shape.height),
                              saturated<int8_t>(shape.radius));
    rectangle_widget_set_background(rectangle, RectangleWidgetBackgroundType(shape.fill),
                                    shape.fill_color[0], shape.fill_color[1]);
    rectangle_widget_set_border(rectangle, saturated<int8_t>(shape.border_width),
                                shape.border_color);
}

void ElementView::apply(const CanvasRawImage& raw) {
    Image* image = view(image_alloc);
    image_set_source_raw(image, raw.format, raw.width, raw.height, raw.data.data(),
                         raw.data.size());
    image_set_opacity(image, raw.opacity);
}

// A widget's position counts from the point of its parent that the alignment names.
void ElementView::place(const CanvasElement& element) {
    const int32_t width = widget_get_max_width(parent_);
    const int32_t height = widget_get_max_height(parent_);
    daxo_check(width > 0 && height > 0);

    const AlignBitmask bits = widget_align_to_bitmask(element.align);
    widget_set_align(widget_, element.align);
    widget_set_pos(
        widget_, element.x - anchor(width, bits & AlignBitmaskRight, bits & AlignBitmaskHorCenter),
        element.y - anchor(height, bits & AlignBitmaskBottom, bits & AlignBitmaskVerCenter));
}
