#include "applications/services/gui/display.h"

#include "applications/services/gui/themes/theme_table.h"
#include "applications/services/gui/themes/themes.h"

namespace {

constexpr int32_t kStatusBarWidth = 12;

struct DisplayRow {
    GuiDisplayParameters parameters;
    lv_color_format_t format;
    lv_theme_t* (*make_theme)(lv_display_t* display);
};

constexpr DisplayRow kDisplays[GuiDisplayIdMax] = {
    {{72, 16, 24, 72 * 16 * 3}, LV_COLOR_FORMAT_RGB888, lv_theme_front_alloc},
    {{160, 80, 8, 160 * 80}, LV_COLOR_FORMAT_L8, lv_theme_back_alloc},
};

}  // namespace

GuiDisplay::GuiDisplay(GuiDisplayId id, Sink sink) : id_(id), sink_(sink) {
    const auto& [parameters, format, make_theme] = kDisplays[id];
    frame_ = std::make_unique<uint8_t[]>(parameters.buffer_size);
    display_ = lv_display_create(parameters.width, parameters.height);

    lv_display_set_driver_data(display_, this);
    lv_display_set_user_data(display_, reinterpret_cast<void*>(uintptr_t{id}));
    lv_display_set_flush_cb(display_, flush);
    lv_display_set_color_format(display_, format);
    lv_display_set_buffers(display_, frame_.get(), nullptr, parameters.buffer_size,
                           LV_DISPLAY_RENDER_MODE_DIRECT);
    lv_display_set_theme(display_, make_theme(display_));
}

// The library's display goes first, with its objects: one left behind would still be refreshed,
// into a frame that is gone and through this. Out of line, so that the frame goes back to the heap
// that gave it, also from a test.
GuiDisplay::~GuiDisplay() {
    lv_theme_t* theme = lv_display_get_theme(display_);
    lv_display_delete(display_);
    theme_free(theme);
}

void GuiDisplay::flush(lv_display_t* display, const lv_area_t*, uint8_t* pixels) {
    const auto* self = static_cast<GuiDisplay*>(lv_display_get_driver_data(display));
    daxo_check(pixels == self->frame());
    // Each dirty area is flushed by itself; the frame goes out once, when all of them are drawn.
    if (lv_display_flush_is_last(display)) self->sink_(pixels);
    lv_display_flush_ready(display);
}

lv_obj_t* GuiDisplay::make_root(GuiLayerId layer) {
    lv_obj_t* root = nullptr;
    switch (layer) {
    case GuiLayerIdSystem: root = lv_display_get_layer_sys(display_); break;
    case GuiLayerIdTop: root = lv_display_get_layer_top(display_); break;
    case GuiLayerIdMain: root = make_main_root(); break;
    case GuiLayerIdBottom: root = lv_display_get_layer_bottom(display_); break;
    case GuiLayerIdMax: daxo_crash();
    }
    lv_obj_remove_flag(root, LV_OBJ_FLAG_SCROLLABLE);
    return root;
}

lv_obj_t* GuiDisplay::make_main_root() {
    lv_obj_t* screen = lv_display_get_screen_active(display_);
    if (id_ == GuiDisplayIdFront) return screen;

    lv_obj_t* root = lv_obj_create(screen);
    lv_obj_set_size(root, lv_obj_get_width(screen) - kStatusBarWidth, lv_obj_get_height(screen));
    // Apps measure their root, perhaps before the first frame.
    lv_obj_update_layout(root);
    return root;
}

const GuiDisplayParameters* gui_display_get_parameters(GuiDisplayId display_id) {
    daxo_check(display_id < GuiDisplayIdMax);
    return &kDisplays[display_id].parameters;
}

GuiDisplayId gui_get_display_id(Widget* widget) {
    const void* id = lv_display_get_user_data(lv_obj_get_display(required(widget)));
    return static_cast<GuiDisplayId>(reinterpret_cast<uintptr_t>(id));
}
