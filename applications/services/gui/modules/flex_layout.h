/// A row or a column that fills its parent. A new child is stretched across it, until the child is
/// given another size.
#pragma once

#include "applications/services/gui/widget.h"

struct FlexLayout;

extern const lv_obj_class_t flex_layout_lvgl_class;

enum FlexLayoutType : uint8_t { FlexLayoutTypeRow, FlexLayoutTypeColumn, FlexLayoutTypeMax };

enum FlexLayoutAlign : uint8_t {
    FlexLayoutAlignStart,
    FlexLayoutAlignEnd,
    FlexLayoutAlignCenter,
    FlexLayoutAlignSpaceEvenly,
    FlexLayoutAlignSpaceAround,
    FlexLayoutAlignSpaceBetween,
};

FlexLayout* flex_layout_alloc(Widget* parent, FlexLayoutType type);
void flex_layout_free(FlexLayout* flex_layout);
Widget* flex_layout_get_base(FlexLayout* flex_layout);

void flex_layout_set_spacing(FlexLayout* flex_layout, int32_t spacing);

/// Places the children along their track, each across it (start, end or centre only), and the
/// track across the layout.
void flex_layout_set_align(FlexLayout* flex_layout, FlexLayoutAlign main, FlexLayoutAlign cross,
                           FlexLayoutAlign track_cross);

/// The child's share of the room that the others leave. Does nothing for another's child.
void flex_layout_set_child_widget_grow(FlexLayout* flex_layout, Widget* child, uint8_t grow);
