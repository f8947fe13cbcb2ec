/*
 * Gathers the changed areas of each display and redraws them from a timer. invalidate() clips a
 * change, merges it into the dirty list and wakes the timer; refresh() brings the layouts up to
 * date, takes the list, and draws and flushes one area after another through the single buffer,
 * waiting in between for lv_display_flush_ready(). LV_EVENT_REFR_READY then ends the frame, and
 * its listeners can read the drawn areas. Displays form a linked list whose head is the default.
 * The colour format has to be set before the buffer, which is laid out by it.
 */
#include "lib/graphics/tree/display.h"

#include <span>
#include <tuple>
#include <utility>

#include "lib/graphics/core/anim.h"
#include "lib/graphics/core/painting.h"
#include "lib/graphics/extensions.h"
#include "lib/graphics/render/task.h"

using namespace gfx;

namespace {

constinit lv_display_t* displays = nullptr;
constinit lv_display_t* refreshing = nullptr;
// The display whose frame's listeners are being told of it, and the areas that the frame drew.
constinit const lv_display_t* telling = nullptr;
// A view of refresh()'s local list, valid only while that call notifies its listeners.
constinit std::span<const lv_area_t> told;

lv_display_t& or_default(const lv_display_t* display) {
    if (!display) display = displays;
    LV_ASSERT_NULL(display);
    return *const_cast<lv_display_t*>(display);
}

int32_t pixel_count(const lv_area_t& area) {
    return width(area) * height(area);
}

void on_refresh_timer(lv_timer_t* timer) {
    static_cast<lv_display_t*>(lv_timer_get_user_data(timer))->refresh();
}

}  // namespace

_lv_display_t::_lv_display_t(int32_t width, int32_t height)
    : area(area_at(0, 0, width, height)),
      timer_(lv_timer_create(on_refresh_timer, LV_DEF_REFR_PERIOD, this)) {
    for (lv_obj_t*& layer : layers) {
        layer = create_object(&lv_obj_class, nullptr, this);
        lv_obj_class_init_obj(layer);
    }
}

_lv_display_t::~_lv_display_t() {
    while (!screens.empty()) lv_obj_delete(screens.back());
    // The screens go first, since a deletion that invalidates the display still needs the timer.
    lv_timer_delete(timer_);
    gfx::Listeners::cancel_events_of(this);
}

void lv_display_t::DirtyAreas::add(lv_area_t area) {
    // Two areas become one when that draws no more pixels, or when there is no room for both.
    for (size_t i = 0; i < count;) {
        const lv_area_t both = enclose(areas[i], area);
        if (both == areas[i]) return;
        // Two areas of 10 by 10 side by side become one of 200 pixels, no more than 100 + 100; in
        // opposite corners of a 100 by 100 square they would make 10000 and stay apart. An area
        // that gets as far as the eighth slot is merged there, so the list never overflows.
        if (pixel_count(both) <= pixel_count(areas[i]) + pixel_count(area) ||
            i == areas.size() - 1) {
            area = both;
            areas[i] = areas[--count];
            // The grown area may now join one that was passed over, so the search starts again; it
            // ends because each merge leaves one area fewer.
            i = 0;
        } else {
            ++i;
        }
    }
    areas[count++] = area;
}

void lv_display_t::invalidate(lv_area_t changed) {
    const lv_area_t visible = intersect(changed, area);
    if (is_empty(visible)) return;
    dirty_.add(visible);
    const lv_area_t& first = dirty_.areas[0];
    // redraws() does not clip, so a side on the display's edge is opened to all beyond: with a
    // first area from 0 to 99, a change from -20 to 50 counts as covered. Renewed after each
    // add(), which may put another area first.
    dirty_.reach = {
        first.x1 == area.x1 ? INT32_MIN : first.x1, first.y1 == area.y1 ? INT32_MIN : first.y1,
        first.x2 == area.x2 ? INT32_MAX : first.x2, first.y2 == area.y2 ? INT32_MAX : first.y2};
    request_refresh();
}

void lv_display_t::notify(lv_event_code_t code, void* param) {
    lv_event_t event(this, code, param);
    listeners.notify(event);
}

void lv_display_t::draw(const lv_area_t& dirty) {
    lv_layer_t layer = make_layer(&buffer, 0, 0);
    layer._clip_area = dirty;
    // Without this, pixels of an earlier frame or area would show where no object covers them.
    const lv_draw_rect_dsc_t black{.bg_opa = LV_OPA_COVER, .bg_color = lv_color_black()};
    lv_draw_rect(&layer, &black, &dirty);
    {
        const PaintingScope painting;
        for (lv_obj_t* root : layers) paint(root, &layer);
    }
    render(&layer);
}

void lv_display_t::refresh() {
    // Layouts may invalidate more, so they run before the dirty areas are taken; pausing the timer
    // after them lets it sleep until the next invalidate().
    for (lv_obj_t* root : layers) lv_obj_update_layout(root);
    lv_timer_pause(timer_);
    if (dirty_.count == 0 || !buffer.data) return;
    lv_timer_reset(timer_);

    const DirtyAreas dirty = dirty_.take();
    refreshing = this;
    for (size_t i = 0; i < dirty.count; ++i) {
        // The previous area may still be on its way out of the buffer.
        while (flushing) lv_delay_ms(1);
        draw(dirty.areas[i]);
        flushing_last = i + 1 == dirty.count;
        if (flush) {
            // Set before the call, because the callback may call lv_display_flush_ready() itself;
            // set afterwards, it would undo that and the next wait would never end.
            flushing = true;
            flush(this, &dirty.areas[i], buffer.data);
        }
    }
    refreshing = nullptr;
    // A listener may refresh again, this display or another, so the outer frame's values are kept
    // and put back.
    const auto outer = std::pair(telling, told);
    telling = this;
    told = std::span(dirty.areas).first(dirty.count);
    notify(LV_EVENT_REFR_READY, nullptr);
    std::tie(telling, told) = outer;
}

lv_display_t* lv_display_create(int32_t width, int32_t height) {
    lv_display_t** link = &displays;
    while (*link) link = &(*link)->next;
    // Joins at the end, so the oldest display stays the default.
    return *link = new lv_display_t(width, height);
}

void lv_display_delete(lv_display_t* display) {
    // The display must be in the list; null does not mean the default here.
    lv_display_t** link = &displays;
    while (*link != display) link = &(*link)->next;
    *link = display->next;
    delete display;
}

std::span<const lv_area_t> lv_display_get_drawn_areas(const lv_display_t* display) {
    return &or_default(display) == telling ? told : std::span<const lv_area_t>();
}

lv_display_t* lv_display_get_default() {
    return displays;
}

void lv_display_set_color_format(lv_display_t* display, lv_color_format_t format) {
    LV_ASSERT_MSG(can_draw_into(format), "Not a format to draw into");
    or_default(display).format = format;
}

lv_color_format_t lv_display_get_color_format(lv_display_t* display) {
    return or_default(display).format;
}

void lv_display_set_buffers(lv_display_t* display, void* buffer, void* second, uint32_t size,
                            lv_display_render_mode_t) {
    LV_ASSERT_MSG(second == nullptr, "A display has one buffer");
    lv_display_t& self = or_default(display);
    const lv_result_t result = lv_draw_buf_init(&self.buffer, width(self.area), height(self.area),
                                                self.format, LV_STRIDE_AUTO, buffer, size);
    LV_ASSERT_MSG(result == LV_RESULT_OK, "The buffer must hold a whole frame");
    self.invalidate(self.area);
}

lv_draw_buf_t* lv_display_get_buf_active(lv_display_t* display) {
    return &or_default(display).buffer;
}

uint32_t lv_display_get_draw_buf_size(lv_display_t* display) {
    return or_default(display).buffer.data_size;
}

int32_t lv_display_get_horizontal_resolution(const lv_display_t* display) {
    return width(or_default(display).area);
}

int32_t lv_display_get_vertical_resolution(const lv_display_t* display) {
    return height(or_default(display).area);
}

void lv_display_set_flush_cb(lv_display_t* display, lv_display_flush_cb_t callback) {
    or_default(display).flush = callback;
}

void lv_display_flush_ready(lv_display_t* display) {
    or_default(display).flushing = false;
}

bool lv_display_flush_is_last(lv_display_t* display) {
    return or_default(display).flushing_last;
}

void lv_display_set_user_data(lv_display_t* display, void* data) {
    or_default(display).user_data = data;
}

void* lv_display_get_user_data(lv_display_t* display) {
    return or_default(display).user_data;
}

void lv_display_set_driver_data(lv_display_t* display, void* data) {
    or_default(display).driver_data = data;
}

void* lv_display_get_driver_data(lv_display_t* display) {
    return or_default(display).driver_data;
}

void lv_display_set_theme(lv_display_t* display, lv_theme_t* theme) {
    uint32_t depth = 0;
    // `theme` itself counts: one with two parents has depth 3, and null has 0.
    for (const lv_theme_t* at = theme; at; at = at->parent) ++depth;
    LV_ASSERT_MSG(depth <= kGfxMaxThemeDepth, "theme has too many parents");
    or_default(display).theme = theme;
    lv_theme_apply(lv_display_get_layer_bottom(display));
}

lv_theme_t* lv_display_get_theme(lv_display_t* display) {
    return or_default(display).theme;
}

lv_obj_t* lv_display_get_layer_bottom(lv_display_t* display) {
    return or_default(display).layers[lv_display_t::kBottom];
}

lv_obj_t* lv_display_get_screen_active(lv_display_t* display) {
    return or_default(display).layers[lv_display_t::kScreen];
}

lv_obj_t* lv_display_get_layer_top(lv_display_t* display) {
    return or_default(display).layers[lv_display_t::kTop];
}

lv_obj_t* lv_display_get_layer_sys(lv_display_t* display) {
    return or_default(display).layers[lv_display_t::kSystem];
}

void lv_display_add_event_cb(lv_display_t* display, lv_event_cb_t callback, lv_event_code_t filter,
                             void* user_data) {
    or_default(display).listeners.add(callback, filter, user_data);
}

uint32_t lv_display_remove_event_cb_with_user_data(lv_display_t* display, lv_event_cb_t callback,
                                                   void* user_data) {
    // A null `user_data` matches only entries that were added with null, while a null callback
    // matches every callback.
    return or_default(display).listeners.remove(callback, user_data);
}

void lv_refr_now(lv_display_t* display) {
    // Animations move first, so that the frame shows their new values. Null means every display
    // here, not the default.
    step_animations();
    for (lv_display_t* each = displays; each; each = each->next) {
        if (!display || each == display) each->refresh();
    }
}

lv_display_t* lv_refr_get_disp_refreshing() {
    return refreshing;
}

// refresh() sets this itself and leaves it null after drawing, so a value set here lasts until the
// next drawn frame at most.
void lv_refr_set_disp_refreshing(lv_display_t* display) {
    refreshing = display;
}
