#include "bench/cortex/screen.h"

#include <utility>

#include "applications/services/font_registry/font_registry.h"
#include "bench/cortex/memory_drive.h"
#include "lib/builtin_assets/builtin_assets.h"
#include "lib/graphics/extensions.h"

/// The fonts come from the drive; the registry's sharing and counting are not what is measured.
struct FontRegistry {};

const lv_font_t* font_registry_load_font(FontRegistry*, const char* path) {
    return lv_binfont_create(path);
}

void font_registry_unload_font(FontRegistry*, const lv_font_t* font) {
    lv_binfont_destroy(const_cast<lv_font_t*>(font));
}

namespace {

uint32_t now_ms;

}  // namespace

namespace bench {

void start_graphics() {
    static bool started = false;
    if (std::exchange(started, true)) return;
    lv_init();
    lv_fs_drv_register(memory_drive());
    lv_tick_set_cb([] { return now_ms; });
    lv_font_set_default(&lv_font_vesk_regular_5);
    static FontRegistry registry;
    daxo_record_create(RECORD_FONT_REGISTRY, &registry);
    // The views lock the GUI through its record, and the lock is the library's own: any object
    // serves as the record where no GUI service runs.
    static int gui;
    daxo_record_create(RECORD_GUI, &gui);
}

void advance_graphics_clock(uint32_t ms) {
    now_ms += ms;
}

Screen::Screen(int32_t width, int32_t height, lv_color_format_t format, std::span<uint8_t> frame,
               GuiDisplayId id) {
    start_graphics();
    display_ = lv_display_create(width, height);
    lv_display_set_color_format(display_, format);
    lv_display_set_user_data(display_, reinterpret_cast<void*>(uintptr_t(id)));
    lv_display_set_buffers(display_, frame.data(), nullptr, frame.size(),
                           LV_DISPLAY_RENDER_MODE_DIRECT);
    lv_display_set_flush_cb(display_, [](lv_display_t* display, const lv_area_t*, uint8_t*) {
        lv_display_flush_ready(display);
    });
    root = lv_display_get_screen_active(display_);
    lv_obj_set_style_text_color(root, lv_color_white(), 0);
}

}  // namespace bench
