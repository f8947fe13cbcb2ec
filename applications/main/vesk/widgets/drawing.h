/// What the focus app's widgets are put together from: white text, gradients and animations.
#pragma once

#include "applications/services/gui/modules/parts.h"
#include "applications/services/gui/widget_class.h"

/// From the left or the top to the right or the bottom.
struct Gradient {
    lv_color_t from, to;
};

constexpr Gradient hex_gradient(uint32_t from, uint32_t to) {
    return {rgb_color(from), rgb_color(to)};
}

void set_gradient(lv_obj_t* obj, const Gradient& gradient);

/// An opaque rectangle.
lv_obj_t* make_panel(lv_obj_t* parent, int32_t width, int32_t height, lv_grad_dir_t direction,
                     const Gradient& gradient);

/// Fills the parent, and darkens what lies behind it as far as the horizontal gradient is dark.
lv_obj_t* make_shade(lv_obj_t* parent, const Gradient& gradient);

lv_obj_t* make_white_label(lv_obj_t* parent, const char* text = "");

// What an animation can do to the object that is its `var`.
void apply_x(void* obj, int32_t x);
void apply_y(void* obj, int32_t y);
void apply_opacity(void* obj, int32_t opacity);
void apply_background_opacity(void* obj, int32_t opacity);

/// The same with a member function of the widget that is its `var`.
template <auto Method>
void apply_method(void* widget, int32_t value) {
    using Class = std::remove_pointer_t<decltype(widget_detail::class_of(Method))>;
    (static_cast<Class*>(widget)->*Method)(value);
}
