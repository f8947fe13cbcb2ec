/// A row or a column that is as large as its children.
#pragma once

#include "applications/services/gui/widget.h"

struct FlexBox;

extern const lv_obj_class_t flex_box_lvgl_class;

enum FlexBoxFlow : uint8_t { FlexBoxFlowRow, FlexBoxFlowColumn, FlexBoxFlowMax };

enum FlexBoxAlign : uint8_t {
    FlexBoxAlignStart,
    FlexBoxAlignEnd,
    FlexBoxAlignCenter,
    FlexBoxAlignMax,
};

FlexBox* flex_box_alloc(Widget* parent);
void flex_box_free(FlexBox* flex_box);
Widget* flex_box_get_base(FlexBox* flex_box);

/// Until this call the box places nothing, and the two below stop the system.
void flex_box_set_flow(FlexBox* flex_box, FlexBoxFlow flow);
void flex_box_set_align(FlexBox* flex_box, FlexBoxAlign main, FlexBoxAlign cross);
void flex_box_set_spacing(FlexBox* flex_box, int32_t spacing);
