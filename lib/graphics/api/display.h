/// Displays. Each has one buffer that holds the whole frame; only areas that changed are drawn
/// again, at most once in LV_DEF_REFR_PERIOD.
#pragma once

#include <cstdint>

#include "lib/graphics/api/event.h"
#include "lib/graphics/api/image.h"
#include "lib/graphics/api/types.h"

enum lv_display_render_mode_t : uint8_t { LV_DISPLAY_RENDER_MODE_DIRECT = 1 };

/// Called once for each area that was drawn anew, with the whole buffer; lv_display_flush_is_last()
/// tells the frame's last area. The buffer is not drawn into again before lv_display_flush_ready().
using lv_display_flush_cb_t = void (*)(lv_display_t* display, const lv_area_t* area,
                                       uint8_t* pixels);

/// The new display is RGB888. The first one is the default display.
lv_display_t* lv_display_create(int32_t width, int32_t height);
/// Deletes the display with all its objects.
void lv_display_delete(lv_display_t* display);
lv_display_t* lv_display_get_default();

// In all of the following, a null display means the default one.

void lv_display_set_color_format(lv_display_t* display, lv_color_format_t format);
lv_color_format_t lv_display_get_color_format(lv_display_t* display);
/// After the colour format. `buffer` stays the caller's; `second` must be null.
void lv_display_set_buffers(lv_display_t* display, void* buffer, void* second, uint32_t size,
                            lv_display_render_mode_t mode);
lv_draw_buf_t* lv_display_get_buf_active(lv_display_t* display);
uint32_t lv_display_get_draw_buf_size(lv_display_t* display);
int32_t lv_display_get_horizontal_resolution(const lv_display_t* display);
int32_t lv_display_get_vertical_resolution(const lv_display_t* display);

void lv_display_set_flush_cb(lv_display_t* display, lv_display_flush_cb_t callback);
/// Any thread.
void lv_display_flush_ready(lv_display_t* display);
/// In the flush callback: is this the last area of the frame, after which the buffer is whole?
bool lv_display_flush_is_last(lv_display_t* display);

void lv_display_set_user_data(lv_display_t* display, void* data);
void* lv_display_get_user_data(lv_display_t* display);
void lv_display_set_driver_data(lv_display_t* display, void* data);
void* lv_display_get_driver_data(lv_display_t* display);

/// `theme` is kept, and styles the objects created from now on. Of the four layers it styles only
/// the bottom one, so that the others stay transparent.
void lv_display_set_theme(lv_display_t* display, lv_theme_t* theme);
lv_theme_t* lv_display_get_theme(lv_display_t* display);

/// The four layers, from back to front. What none of them covers is black.
lv_obj_t* lv_display_get_layer_bottom(lv_display_t* display);
lv_obj_t* lv_display_get_screen_active(lv_display_t* display);
lv_obj_t* lv_display_get_layer_top(lv_display_t* display);
lv_obj_t* lv_display_get_layer_sys(lv_display_t* display);

void lv_display_add_event_cb(lv_display_t* display, lv_event_cb_t callback, lv_event_code_t filter,
                             void* user_data);
uint32_t lv_display_remove_event_cb_with_user_data(lv_display_t* display, lv_event_cb_t callback,
                                                   void* user_data);

/// Steps the animations, then lays out, draws and flushes at once; here null means all displays.
void lv_refr_now(lv_display_t* display);

/// The display being drawn, or null. Drawing on a canvas works with or without one.
lv_display_t* lv_refr_get_disp_refreshing();
void lv_refr_set_disp_refreshing(lv_display_t* display);
