#include "applications/services/gui/modules/display_mirror.h"

#include <algorithm>

#include "applications/services/gui/widget_class.h"
#include "lib/graphics/extensions.h"

namespace {

constexpr int32_t kScale = 2;
constexpr daxo::Milliseconds kRedrawPeriod = 40ms;

/// The graphics library's default display is its first, and the GUI makes the front's before the
/// back's: so the mirror finds the front without the GUI's record, on any maker's GUI displays.
lv_display_t* front_display() {
    lv_display_t* front = lv_display_get_default();
    daxo_check(reinterpret_cast<uintptr_t>(lv_display_get_user_data(front)) == GuiDisplayIdFront);
    return front;
}

}  // namespace

struct DisplayMirror : Widget {
    DisplayMirror() {
        const lv_draw_buf_t* frame = lv_display_get_buf_active(front);
        source = {frame->header, frame->data_size, frame->data};
        lv_image_set_src(image, &source);
        lv_image_set_inner_align(image, LV_IMAGE_ALIGN_STRETCH);
        lv_image_set_antialias(image, false);
        lv_obj_set_size(image, source.header.w * kScale, source.header.h * kScale);
        lv_obj_center(image);
        daxo_check(source.header.w <= UINT8_MAX && source.header.h <= UINT8_MAX);
        lv_display_add_event_cb(front, on_front_drawn, LV_EVENT_REFR_READY, this);
    }

    ~DisplayMirror() { lv_display_remove_event_cb_with_user_data(front, on_front_drawn, this); }

    static void on_front_drawn(lv_event_t* event) {
        auto* self = static_cast<DisplayMirror*>(lv_event_get_user_data(event));
        for (const lv_area_t& area : lv_display_get_drawn_areas(self->front)) {
            Drawn& drawn = self->drawn;
            const bool none = drawn.x1 > drawn.x2;
            drawn = {uint8_t(none ? area.x1 : std::min<int32_t>(drawn.x1, area.x1)),
                     uint8_t(none ? area.y1 : std::min<int32_t>(drawn.y1, area.y1)),
                     uint8_t(none ? area.x2 : std::max<int32_t>(drawn.x2, area.x2)),
                     uint8_t(none ? area.y2 : std::max<int32_t>(drawn.y2, area.y2))};
        }
    }

    /// Only the pixels of the front that it has drawn anew since the last time are drawn again.
    void redraw() {
        if (drawn.x1 > drawn.x2) return;
        lv_area_t at;
        lv_obj_get_coords(image, &at);
        const Drawn changed = std::exchange(drawn, {});
        const lv_area_t scaled{at.x1 + changed.x1 * kScale, at.y1 + changed.y1 * kScale,
                               at.x1 + (changed.x2 + 1) * kScale - 1,
                               at.y1 + (changed.y2 + 1) * kScale - 1};
        lv_obj_invalidate_area(image, &scaled);
    }

    lv_display_t* front = front_display();
    lv_obj_t* image = lv_image_create(this);
    lv_image_dsc_t source{};
    OwnedTimer timer = make_timer<&DisplayMirror::redraw>(this, kRedrawPeriod);
    // By the front since the mirror last asked for its frame; none while x1 > x2. The front is
    // narrower than 256 pixels, and a byte a side keeps the mirror as small as it was.
    struct Drawn {
        uint8_t x1 = 1, y1 = 0, x2 = 0, y2 = 0;
    } drawn;
};

constinit const lv_obj_class_t display_mirror_lvgl_class =
    widget_class<DisplayMirror>({.name = "widget-display-mirror"});

DisplayMirror* display_mirror_alloc(Widget* parent) {
    return widget_create<DisplayMirror>(display_mirror_lvgl_class, parent);
}

void display_mirror_free(DisplayMirror* mirror) {
    widget_free(mirror);
}

Widget* display_mirror_get_base(DisplayMirror* mirror) {
    return required(mirror);
}
