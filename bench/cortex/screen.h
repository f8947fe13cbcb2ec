/// A display of the graphics library whose frame the bench owns, drawn at once when asked.
#pragma once

#include <span>

#include "applications/services/gui/gui.h"
#include "lib/graphics/lvgl.h"

namespace bench {

/// Starts the graphics library once, on the memory drive, with stand-ins for the font registry and
/// the GUI's record. Its clock stands still unless a bench moves it.
void start_graphics();

void advance_graphics_clock(uint32_t ms);

class Screen {
public:
    /// `id` tells the views which display they are on.
    Screen(int32_t width, int32_t height, lv_color_format_t format, std::span<uint8_t> frame,
           GuiDisplayId id);
    Screen(const Screen&) = delete;
    ~Screen() { lv_display_delete(display_); }

    void draw() { lv_refr_now(display_); }

    void redraw_all() {
        lv_obj_invalidate(root);
        draw();
    }

    lv_obj_t* root;

private:
    lv_display_t* display_;
};

}  // namespace bench
