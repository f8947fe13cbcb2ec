/// What every element on a display can do. Each view has a `_get_base` that yields its `Widget`;
/// widget_class.h is for those who write a view.
///
/// Everything here needs the UI lock. A null widget or an enumerator out of range stops the system.
#pragma once

#include <cstdint>

#include "lib/toolbox/color.h"

struct InputEvent;
struct Widget;
typedef struct _lv_obj_class_t lv_obj_class_t;

extern const lv_obj_class_t widget_lvgl_class;

enum Align : uint8_t {
    AlignDefault,
    AlignTopLeft,
    AlignTopMid,
    AlignTopRight,
    AlignBottomLeft,
    AlignBottomMid,
    AlignBottomRight,
    AlignLeftMid,
    AlignRightMid,
    AlignCenter,
    AlignMax,
};

enum AlignBitmask : uint8_t {
    AlignBitmaskLeft = 1 << 0,
    AlignBitmaskHorCenter = 1 << 1,
    AlignBitmaskRight = 1 << 2,
    AlignBitmaskTop = 1 << 3,
    AlignBitmaskVerCenter = 1 << 4,
    AlignBitmaskBottom = 1 << 5,
};

enum WidgetBlendMode : uint8_t {
    WidgetBlendModeNormal,
    WidgetBlendModeAdditive,
    WidgetBlendModeSubtractive,
    WidgetBlendModeMultiply,
    WidgetBlendModeDifference,
    WidgetBlendModesCount,
};

/// One horizontal and one vertical bit. The default counts as top left.
AlignBitmask widget_align_to_bitmask(Align align);

/// An empty, transparent widget that fills its parent.
Widget* widget_alloc(Widget* parent);

/// Frees the widget with all its children.
void widget_free(Widget* widget);

/// A hidden widget and its children take no room and no keys.
void widget_set_visible(Widget* widget, bool visible);
bool widget_is_visible(Widget* widget);

void widget_set_ignore_layout(Widget* widget, bool ignore);

void widget_set_width(Widget* widget, int32_t width);
void widget_set_height(Widget* widget, int32_t height);
void widget_set_size(Widget* widget, int32_t width, int32_t height);

/// As of the last layout pass, which comes with each frame.
int32_t widget_get_width(Widget* widget);
int32_t widget_get_height(Widget* widget);

void widget_set_max_size(Widget* widget, int32_t max_width, int32_t max_height);
int32_t widget_get_max_width(Widget* widget);
int32_t widget_get_max_height(Widget* widget);

/// The widget grows and shrinks with its children.
void widget_set_size_content(Widget* widget);
void widget_set_width_content(Widget* widget);
void widget_set_height_content(Widget* widget);

/// The offset from the place that the alignment gives.
void widget_set_pos_x(Widget* widget, int32_t x);
void widget_set_pos_y(Widget* widget, int32_t y);
void widget_set_pos(Widget* widget, int32_t x, int32_t y);
void widget_set_align(Widget* widget, Align align);

void widget_move_to_foreground(Widget* widget);
void widget_move_to_background(Widget* widget);

/// Up and Down then scroll the widget, and a bar shows for two seconds whenever it scrolls.
void widget_set_scrollbar_enabled(Widget* widget, bool enabled);

void widget_set_background_color(Widget* widget, Color color);
void widget_set_opacity(Widget* widget, uint8_t opacity);
void widget_set_padding(Widget* widget, int32_t left, int32_t right, int32_t top, int32_t bottom);
void widget_set_margin(Widget* widget, int32_t left, int32_t right, int32_t top, int32_t bottom);
void widget_set_blend_mode(Widget* widget, WidgetBlendMode mode);

void widget_set_context(Widget* widget, void* context);
void* widget_get_context(Widget* widget);

/// Offers a key to the widget's own class, failing that to all its children, and failing that to
/// its scrollbar. True when it was consumed.
bool widget_input(Widget* widget, const InputEvent* event);

/// Applies the first style for the widget's display that is found above `class_p`, or from the
/// widget's own class up when that is null. The GUI does the latter for every new widget.
void widget_style(const lv_obj_class_t* class_p, Widget* widget);
