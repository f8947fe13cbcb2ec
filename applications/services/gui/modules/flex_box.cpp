/*
 * Wraps an LVGL flex container that shrinks to its content. The flow has to be set first:
 * alignment and spacing check for it, and spacing also depends on its direction. All settings live
 * in the object's local styles, so the struct has no fields of its own.
 */
#include "applications/services/gui/modules/flex_box.h"

#include "applications/services/gui/widget_class.h"

// The setters cast these enums straight to LVGL's, so the values must stay equal.
static_assert(int{FlexBoxFlowColumn} == LV_FLEX_FLOW_COLUMN);
static_assert(int{FlexBoxAlignCenter} == LV_FLEX_ALIGN_CENTER);

struct FlexBox : Widget {
    // `lv_obj_set_flex_flow` also switches the layout to flex, which makes the layout a sign that
    // a flow was set.
    bool has_flow() const { return lv_obj_get_style_layout(this, LV_PART_MAIN) == LV_LAYOUT_FLEX; }
};

constinit const lv_obj_class_t flex_box_lvgl_class = widget_class<FlexBox>({
    .name = "widget-flex-box",
    .width_def = LV_SIZE_CONTENT,
    .height_def = LV_SIZE_CONTENT,
});

FlexBox* flex_box_alloc(Widget* parent) {
    return widget_create<FlexBox>(flex_box_lvgl_class, parent);
}

void flex_box_free(FlexBox* flex_box) {
    widget_free(flex_box);
}

Widget* flex_box_get_base(FlexBox* flex_box) {
    return required(flex_box);
}

void flex_box_set_flow(FlexBox* flex_box, FlexBoxFlow flow) {
    daxo_check(flex_box && flow < FlexBoxFlowMax);
    lv_obj_set_flex_flow(flex_box, static_cast<lv_flex_flow_t>(flow));
}

void flex_box_set_align(FlexBox* flex_box, FlexBoxAlign main, FlexBoxAlign cross) {
    daxo_check(flex_box && flex_box->has_flow());
    daxo_check(main < FlexBoxAlignMax && cross < FlexBoxAlignMax);
    lv_obj_set_style_flex_main_place(flex_box, static_cast<lv_flex_align_t>(main), LV_PART_MAIN);
    lv_obj_set_style_flex_cross_place(flex_box, static_cast<lv_flex_align_t>(cross), LV_PART_MAIN);
}

void flex_box_set_spacing(FlexBox* flex_box, int32_t spacing) {
    daxo_check(flex_box && flex_box->has_flow());
    // Children of a column are parted by the row gap, those of a row by the column gap. A spacing
    // set before a change of direction stays with the old one.
    if (lv_obj_get_style_flex_flow(flex_box, LV_PART_MAIN) == LV_FLEX_FLOW_COLUMN) {
        lv_obj_set_style_pad_row(flex_box, spacing, LV_PART_MAIN);
    } else {
        lv_obj_set_style_pad_column(flex_box, spacing, LV_PART_MAIN);
    }
}
