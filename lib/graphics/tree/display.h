#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "lib/graphics/tree/node.h"

struct _lv_display_t {
    enum Layer { kBottom, kScreen, kTop, kSystem, kLayerCount };

    _lv_display_t(int32_t width, int32_t height);
    ~_lv_display_t();

    void invalidate(lv_area_t changed);
    /// Whether the next frame redraws all of `changed` already, so that invalidate() would add
    /// nothing: it lies in the first dirty area, which add() tries first, or off the display.
    [[gnu::always_inline]] bool redraws(const lv_area_t& changed) const {
        const lv_area_t& reach = dirty_.reach;
        return changed.x1 >= reach.x1 && changed.y1 >= reach.y1 && changed.x2 <= reach.x2 &&
               changed.y2 <= reach.y2;
    }
    void request_refresh() { lv_timer_resume(timer_); }
    void refresh();
    void notify(lv_event_code_t code, void* param);

    const lv_area_t area;
    lv_color_format_t format = LV_COLOR_FORMAT_RGB888;
    lv_draw_buf_t buffer{};
    lv_display_flush_cb_t flush = nullptr;
    std::atomic<bool> flushing = false;
    bool flushing_last = false;  ///< The area being flushed is the frame's last.
    lv_theme_t* theme = nullptr;
    void* user_data = nullptr;
    void* driver_data = nullptr;
    gfx::Listeners listeners;
    std::vector<lv_obj_t*> screens;  ///< All objects without a parent.
    std::array<lv_obj_t*, kLayerCount> layers{};
    lv_display_t* next = nullptr;

private:
    struct DirtyAreas {
        void add(lv_area_t area);
        /// Leaves none, and clears no more than that: a display refreshes often.
        DirtyAreas take() {
            const DirtyAreas taken = *this;
            count = 0;
            reach = DirtyAreas{}.reach;
            return taken;
        }

        std::array<lv_area_t, 8> areas;
        size_t count = 0;
        /// The first area, grown on each side where it meets the display's edge to all that lies
        /// beyond; with no area, none.
        lv_area_t reach{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    };

    void draw(const lv_area_t& dirty);

    lv_timer_t* timer_;
    DirtyAreas dirty_;
};

namespace gfx {

/// Queues the drawing of an object and its children, inside the layer's clip area.
void paint(lv_obj_t* obj, lv_layer_t* layer);

}  // namespace gfx
