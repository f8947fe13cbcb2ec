/*
 * Implements the base widget: a checked set of functions over LVGL objects, plus the two walks
 * that give widgets their behaviour. Input goes down the object tree, from a widget's own callback
 * to its children and last to its scroll bar. Styling goes up the class chain to the nearest class
 * with a callback for the widget's display. Scroll and draw events reach the scroll bar through a
 * handler on the widget class, guarded by a flag in each widget. Setters for looks write styles on
 * the object itself, which take precedence over those of the theme.
 */
#include "applications/services/gui/widget.h"

#include "applications/services/gui/scrollbar.h"
#include "applications/services/gui/widget_class.h"
#include "applications/services/input/input.h"

// The setters below cast these enums straight to LVGL's, so the numbers have to agree. A member
// added ahead of either one on one side stops the build.
static_assert(int{AlignCenter} == LV_ALIGN_CENTER);
static_assert(int{WidgetBlendModeDifference} == LV_BLEND_MODE_DIFFERENCE);

namespace {

// Indexed by Align, so the order has to follow that enum. The first two entries are alike because
// the default alignment, 0, also means top left; AlignCenter, 9, finds the last entry with both
// centre bits.
constexpr uint8_t kAlignBitmasks[AlignMax] = {
    AlignBitmaskTop | AlignBitmaskLeft,        AlignBitmaskTop | AlignBitmaskLeft,
    AlignBitmaskTop | AlignBitmaskHorCenter,   AlignBitmaskTop | AlignBitmaskRight,
    AlignBitmaskBottom | AlignBitmaskLeft,     AlignBitmaskBottom | AlignBitmaskHorCenter,
    AlignBitmaskBottom | AlignBitmaskRight,    AlignBitmaskVerCenter | AlignBitmaskLeft,
    AlignBitmaskVerCenter | AlignBitmaskRight, AlignBitmaskVerCenter | AlignBitmaskHorCenter,
};

// The scroll bar's, ahead of the base's drawing.
struct WidgetEvents {
    using Codes = gfx::EventCodes<LV_EVENT_SCROLL_BEGIN, LV_EVENT_SCROLL, LV_EVENT_DRAW_POST>;
    static constexpr bool kBeforeBase = true;
    template <lv_event_code_t Code>
    static void on(const lv_obj_class_t*, lv_event_t* event) {
        auto* widget = widget_cast<Widget>(lv_event_get_current_target_obj(event));
        if (!widget->is_scrollbar_enabled) return;
        // Decided at compile time for each code, as only a draw event carries a layer.
        if constexpr (Code == LV_EVENT_DRAW_POST) {
            scrollbar_draw(widget, lv_event_get_layer(event));
        } else {
            scrollbar_show(widget);
        }
    }
};

}  // namespace

// Keeps LVGL from drawing a bar of its own beside the one from scrollbar.cpp.
Widget::Widget() {
    lv_obj_set_scrollbar_mode(this, LV_SCROLLBAR_MODE_OFF);
}

// Constant-initialised, so other static classes can name it as their base whatever the order of
// initialisation.
constinit const lv_obj_class_t widget_lvgl_class =
    widget_class<Widget>(gfx::with_events<WidgetEvents>({
        .base_class = &lv_obj_class,
        .name = "widget",
        .width_def = LV_PCT(100),
        .height_def = LV_PCT(100),
    }));

constinit std::byte widget_detail::in_transit[sizeof(lv_qrcode_t)]{};

// Skips classes without a constructor to find the most derived one that has it. If own has none
// and its base does, the answer is true for the base alone. The chain has to contain a
// constructor, or the loop would run off its end.
bool widget_detail::is_last_constructor(const lv_obj_class_t* own, const lv_obj_class_t* level) {
    while (!own->constructor_cb) own = own->base_class;
    return own == level;
}

// Null for a null object and for an LVGL object that is not a widget; derived classes count as
// widgets.
Widget* as_widget(lv_obj_t* obj) {
    return obj && lv_obj_has_class(obj, &widget_lvgl_class) ? widget_cast<Widget>(obj) : nullptr;
}

void set_text_color(lv_obj_t* obj, Color color) {
    lv_obj_set_style_text_color(obj, to_lv_color(color), LV_PART_MAIN);
    lv_obj_set_style_text_opa(obj, color.a, LV_PART_MAIN);
}

// Does not stop at the first child that consumes the event: the later ones get it too. An index
// past the end, after a child was deleted, yields null, which as_widget turns away.
bool widget_input_children(lv_obj_t* parent, const InputEvent* event) {
    bool consumed = false;
    // Counted once: a child that the key itself creates does not get it.
    const auto count = int32_t(lv_obj_get_child_count(parent));
    for (int32_t i = 0; i < count; ++i) {
        Widget* child = as_widget(lv_obj_get_child(parent, i));
        if (child && widget_input(child, event)) consumed = true;
    }
    return consumed;
}

bool widget_input(Widget* widget, const InputEvent* event) {
    daxo_check(event);
    // Hiding a widget also cuts off its whole subtree, since the children are reached through it.
    if (!widget_is_visible(widget)) return false;

    const WidgetClassData* data = widget_class_data(lv_obj_get_class(widget));
    if (data && data->input_callback && data->input_callback(widget, event)) return true;
    if (widget_input_children(widget, event)) return true;
    // Last, so that a list or a child that uses Up and Down itself gets them before they scroll
    // this widget.
    return widget->is_scrollbar_enabled && scrollbar_handle_input(widget, *event);
}

// With a class, the search starts at its base. A style callback can pass on the class it was given
// to run the next callback up the chain without calling itself again.
void widget_style(const lv_obj_class_t* class_p, Widget* widget) {
    widget_detail::style_from(class_p ? class_p->base_class : lv_obj_get_class(widget), widget);
}

// Runs the first callback found and no other, so a derived class replaces the styling of its base
// unless it passes the call on. Without any callback nothing happens.
void widget_detail::style_from(const lv_obj_class_t* level, Widget* widget) {
    const GuiDisplayId display = gui_get_display_id(widget);
    for (; level && level != &lv_obj_class; level = level->base_class) {
        const WidgetClassData* data = widget_class_data(level);
        if (data && data->style_callbacks[display]) {
            return data->style_callbacks[display](level, widget);
        }
    }
}

AlignBitmask widget_align_to_bitmask(Align align) {
    daxo_check(align < AlignMax);
    return static_cast<AlignBitmask>(kAlignBitmasks[align]);
}

Widget* widget_alloc(Widget* parent) {
    return widget_create<Widget>(widget_lvgl_class, parent);
}

// LVGL deletes the children as well, so pointers to them are invalid afterwards.
void widget_free(Widget* widget) {
    lv_obj_delete(required(widget));
}

void widget_set_visible(Widget* widget, bool visible) {
    lv_obj_set_flag(required(widget), LV_OBJ_FLAG_HIDDEN, !visible);
}

// Looks at the widget's own flag: a visible child of a hidden parent still gives true.
bool widget_is_visible(Widget* widget) {
    return !lv_obj_has_flag(required(widget), LV_OBJ_FLAG_HIDDEN);
}

void widget_set_ignore_layout(Widget* widget, bool ignore) {
    lv_obj_set_flag(required(widget), LV_OBJ_FLAG_IGNORE_LAYOUT, ignore);
}

void widget_set_width(Widget* widget, int32_t width) {
    lv_obj_set_width(required(widget), width);
}

void widget_set_height(Widget* widget, int32_t height) {
    lv_obj_set_height(required(widget), height);
}

void widget_set_size(Widget* widget, int32_t width, int32_t height) {
    lv_obj_set_size(required(widget), width, height);
}

// The size from the last layout. A size that was just set shows here once LVGL has updated the
// layout.
int32_t widget_get_width(Widget* widget) {
    return lv_obj_get_width(required(widget));
}

int32_t widget_get_height(Widget* widget) {
    return lv_obj_get_height(required(widget));
}

void widget_set_max_size(Widget* widget, int32_t max_width, int32_t max_height) {
    daxo_check(widget);
    lv_obj_set_style_max_width(widget, max_width, LV_PART_MAIN);
    lv_obj_set_style_max_height(widget, max_height, LV_PART_MAIN);
}

// The style value as stored, so a limit set with LV_PCT comes back in that coding and not in
// pixels.
int32_t widget_get_max_width(Widget* widget) {
    return lv_obj_get_style_max_width(required(widget), LV_PART_MAIN);
}

int32_t widget_get_max_height(Widget* widget) {
    return lv_obj_get_style_max_height(required(widget), LV_PART_MAIN);
}

void widget_set_size_content(Widget* widget) {
    widget_set_size(widget, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
}

void widget_set_width_content(Widget* widget) {
    widget_set_width(widget, LV_SIZE_CONTENT);
}

void widget_set_height_content(Widget* widget) {
    widget_set_height(widget, LV_SIZE_CONTENT);
}

// An offset from the point that the alignment chooses, not necessarily from the parent's left
// edge.
void widget_set_pos_x(Widget* widget, int32_t x) {
    lv_obj_set_x(required(widget), x);
}

void widget_set_pos_y(Widget* widget, int32_t y) {
    lv_obj_set_y(required(widget), y);
}

void widget_set_pos(Widget* widget, int32_t x, int32_t y) {
    lv_obj_set_pos(required(widget), x, y);
}

void widget_set_align(Widget* widget, Align align) {
    daxo_check(align < AlignMax);
    lv_obj_set_align(required(widget), static_cast<lv_align_t>(align));
}

// Makes it the last child, so it is drawn over its siblings but gets input after them.
void widget_move_to_foreground(Widget* widget) {
    lv_obj_move_foreground(required(widget));
}

void widget_move_to_background(Widget* widget) {
    lv_obj_move_background(required(widget));
}

void widget_set_scrollbar_enabled(Widget* widget, bool enabled) {
    daxo_check(as_widget(widget));  // A layer's root has no room for the flag.
    // Stops a fade that is under way and makes the bar transparent, so that a newly enabled one
    // stays unseen until the widget scrolls.
    scrollbar_hide(widget);
    widget->is_scrollbar_enabled = enabled;
}

// The colour's alpha becomes the background opacity, so an alpha of 0 removes the background and
// leaves the content as it is.
void widget_set_background_color(Widget* widget, Color color) {
    daxo_check(widget);
    lv_obj_set_style_bg_color(widget, to_lv_color(color), LV_PART_MAIN);
    lv_obj_set_style_bg_opa(widget, color.a, LV_PART_MAIN);
}

// Applies to the widget as a whole, children included, unlike the alpha of the background colour.
void widget_set_opacity(Widget* widget, uint8_t opacity) {
    lv_obj_set_style_opa(required(widget), opacity, LV_PART_MAIN);
}

// Mind the order of the sides: left, right, top, bottom.
void widget_set_padding(Widget* widget, int32_t left, int32_t right, int32_t top, int32_t bottom) {
    daxo_check(widget);
    lv_obj_set_style_pad_left(widget, left, LV_PART_MAIN);
    lv_obj_set_style_pad_right(widget, right, LV_PART_MAIN);
    lv_obj_set_style_pad_top(widget, top, LV_PART_MAIN);
    lv_obj_set_style_pad_bottom(widget, bottom, LV_PART_MAIN);
}

void widget_set_margin(Widget* widget, int32_t left, int32_t right, int32_t top, int32_t bottom) {
    daxo_check(widget);
    lv_obj_set_style_margin_left(widget, left, LV_PART_MAIN);
    lv_obj_set_style_margin_right(widget, right, LV_PART_MAIN);
    lv_obj_set_style_margin_top(widget, top, LV_PART_MAIN);
    lv_obj_set_style_margin_bottom(widget, bottom, LV_PART_MAIN);
}

void widget_set_blend_mode(Widget* widget, WidgetBlendMode mode) {
    daxo_check(mode < WidgetBlendModesCount);
    lv_obj_set_style_blend_mode(required(widget), static_cast<lv_blend_mode_t>(mode), LV_PART_MAIN);
}

// Stores the bare pointer in the object's one user data slot, replacing the previous one. Freeing
// the widget does not free what it points to.
void widget_set_context(Widget* widget, void* context) {
    lv_obj_set_user_data(required(widget), context);
}

void* widget_get_context(Widget* widget) {
    return lv_obj_get_user_data(required(widget));
}
