#include "applications/services/gui/modules/display_mirror.h"

#include <algorithm>
#include <optional>

#include "applications/services/gui/widget_class.h"
#include "lib/daxo/record.h"

namespace {

constexpr int32_t kScale = 2;
constexpr daxo::Milliseconds kRedrawPeriod = 40ms;

lv_display_t* front_display() {
    const daxo::Record<Gui> gui{RECORD_GUI};
    return lv_obj_get_display(gui_get_root(gui, GuiLayerIdMain, GuiDisplayIdFront));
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
        lv_display_add_event_cb(front, on_front_changed, LV_EVENT_INVALIDATE_AREA, this);
        lv_display_add_event_cb(front, on_front_drawn, LV_EVENT_REFR_READY, this);
    }

    ~DisplayMirror() {
        lv_display_remove_event_cb_with_user_data(front, on_front_changed, this);
        lv_display_remove_event_cb_with_user_data(front, on_front_drawn, this);
    }

    static void on_front_changed(lv_event_t* event) {
        auto* self = static_cast<DisplayMirror*>(lv_event_get_user_data(event));
        self->changing =
            add(self->changing, *static_cast<const lv_area_t*>(lv_event_get_param(event)));
    }

    // What the front has drawn is in its buffer now; what is changed while it draws waits for the
    // next frame.
    static void on_front_drawn(lv_event_t* event) {
        auto* self = static_cast<DisplayMirror*>(lv_event_get_user_data(event));
        if (self->changing) self->drawn = add(self->drawn, *std::exchange(self->changing, {}));
    }

    static lv_area_t add(const std::optional<lv_area_t>& to, const lv_area_t& area) {
        if (!to) return area;
        return {std::min(to->x1, area.x1), std::min(to->y1, area.y1), std::max(to->x2, area.x2),
                std::max(to->y2, area.y2)};
    }

    /// Only the pixels of the front that it has drawn anew since the last time are drawn again.
    void redraw() {
        if (!drawn) return;
        const lv_area_t at = image->coords;
        const lv_area_t changed = *std::exchange(drawn, {});
        const lv_area_t scaled{at.x1 + changed.x1 * kScale, at.y1 + changed.y1 * kScale,
                               at.x1 + (changed.x2 + 1) * kScale - 1,
                               at.y1 + (changed.y2 + 1) * kScale - 1};
        lv_obj_invalidate_area(image, &scaled);
    }

    lv_display_t* front = front_display();
    lv_obj_t* image = lv_image_create(this);
    lv_image_dsc_t source{};
    OwnedTimer timer = make_timer<&DisplayMirror::redraw>(this, kRedrawPeriod);
    // The front may have a whole frame to draw that it was asked for before the mirror listened.
    std::optional<lv_area_t> changing =
        lv_area_t{0, 0, lv_display_get_horizontal_resolution(front) - 1,
                  lv_display_get_vertical_resolution(front) - 1};
    std::optional<lv_area_t> drawn;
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
