/*
 * Wraps an LVGL flex container whose direction is fixed when it is allocated. Each new direct
 * child is stretched across that direction by the child-created event. Later calls read the
 * direction back from the style, so there is no second copy to keep in step.
 */
#include "applications/services/gui/modules/flex_layout.h"

#include "applications/services/gui/widget_class.h"

static_assert(int{FlexLayoutTypeColumn} == LV_FLEX_FLOW_COLUMN);
// The values are cast unchanged to LVGL's, so the order of the enums must follow the library's.
static_assert(int{FlexLayoutAlignSpaceBetween} == LV_FLEX_ALIGN_SPACE_BETWEEN);

struct FlexLayout : Widget {
    using Events = gfx::EventCodes<LV_EVENT_CHILD_CREATED>;
    template <lv_event_code_t>
    void on_event(lv_event_t* event) {
        auto* child = static_cast<lv_obj_t*>(lv_event_get_param(event));
        // A child created deeper in the tree belongs to another parent and keeps its size.
        if (lv_obj_get_parent(child) != this) return;
        if (is_column()) {
            lv_obj_set_width(child, lv_pct(100));
        } else {
            lv_obj_set_height(child, lv_pct(100));
        }
    }

    bool is_column() const {
        return lv_obj_get_style_flex_flow(this, LV_PART_MAIN) == LV_FLEX_FLOW_COLUMN;
    }
};

constinit const lv_obj_class_t flex_layout_lvgl_class =
    widget_class<FlexLayout>({.name = "widget-flex-layout"});

FlexLayout* flex_layout_alloc(Widget* parent, FlexLayoutType type) {
    daxo_check(type < FlexLayoutTypeMax);
    auto* flex_layout = widget_create<FlexLayout>(flex_layout_lvgl_class, parent);
    // Has to happen before the caller can add a child, because the event handler picks width or
    // height by the flow.
    lv_obj_set_flex_flow(flex_layout, static_cast<lv_flex_flow_t>(type));
    return flex_layout;
}

void flex_layout_free(FlexLayout* flex_layout) {
    widget_free(flex_layout);
}

Widget* flex_layout_get_base(FlexLayout* flex_layout) {
    return required(flex_layout);
}

void flex_layout_set_spacing(FlexLayout* flex_layout, int32_t spacing) {
    if (required(flex_layout)->is_column()) {
        lv_obj_set_style_pad_row(flex_layout, spacing, LV_PART_MAIN);
    } else {
        lv_obj_set_style_pad_column(flex_layout, spacing, LV_PART_MAIN);
    }
}

void flex_layout_set_align(FlexLayout* flex_layout, FlexLayoutAlign main, FlexLayoutAlign cross,
                           FlexLayoutAlign track_cross) {
    // Relies on the order of the enum: start, end and centre come before the three that spread the
    // space, which mean nothing for a single child across its track.
    daxo_check(flex_layout && cross <= FlexLayoutAlignCenter);
    daxo_check(main <= FlexLayoutAlignSpaceBetween && track_cross <= FlexLayoutAlignSpaceBetween);
    lv_obj_set_flex_align(flex_layout, static_cast<lv_flex_align_t>(main),
                          static_cast<lv_flex_align_t>(cross),
                          static_cast<lv_flex_align_t>(track_cross));
}

void flex_layout_set_child_widget_grow(FlexLayout* flex_layout, Widget* child, uint8_t grow) {
    daxo_check(flex_layout && child);
    // Shares are relative: with 90 pixels left, children with 1 and 2 get 30 and 60.
    if (lv_obj_get_parent(child) == flex_layout) lv_obj_set_flex_grow(child, grow);
}
