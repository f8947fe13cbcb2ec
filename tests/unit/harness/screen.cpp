/*
 * Starts the GUI's services and turns what the displays show into pictures that a case can
 * compare. A Screen starts the services through start_gui unless the GUI's record exists already.
 * Between calls the case owns the UI lock, so the methods that let the GUI work give it up and
 * take it back before they return. A Picture is a copy of a frame buffer, so it can be read,
 * pasted and saved without the lock. DrawnAreas instead listens to the refreshes of one display
 * through an LVGL event.
 */
#include "tests/unit/harness/screen.h"

#include <filesystem>
#include <fstream>

#include "applications/services/sysctl/sysctl.h"
#include "lib/graphics/api/image.h"
#include "sim/panel/png.h"
#include "tests/unit/harness/volumes.h"

void cli_on_system_start();
void font_registry_startup();
void sysctl_on_system_start();

namespace test {
namespace {

constexpr int kFrontScale = 10;
constexpr int kBackScale = 4;
constexpr int kBezel = 10;
constexpr uint32_t kBezelColor = 0x30343C;

// The debug mode is set after sysctl's startup hook and before the GUI starts. Where the record
// exists already the whole block is skipped, and `ui_debug_mode` has no effect.
Gui* start_gui(int ui_debug_mode) {
    if (!daxo_record_exists(RECORD_GUI)) {
        start_storage();
        cli_on_system_start();
        sysctl_on_system_start();
        if (ui_debug_mode != 0) sysctl_set_ui_debug_mode(ui_debug_mode);
        font_registry_startup();
        for (const char* id : {"input", "back_display", "front_display", "gui"}) start_service(id);
    }
    return static_cast<Gui*>(daxo_record_open(RECORD_GUI));
}

}  // namespace

Picture::Picture(int width, int height, uint32_t color)
    : width_(width), height_(height), pixels_(width * height, color) {}

lv_area_t Picture::lit_area() const {
    // The area starts inside out, so the first lit pixel sets all four sides. Rows are scanned
    // downwards, so `y` itself is the new bottom. Pixels lit at (2, 1) and (1, 2) give {2, 1, 2,
    // 1} and then {1, 1, 2, 2}.
    lv_area_t area{width_, height_, -1, -1};
    for (int y = 0; y < height_; ++y) {
        for (int x = 0; x < width_; ++x) {
            if (at(x, y) == 0) continue;
            area = {std::min(area.x1, x), std::min(area.y1, y), std::max(area.x2, x), y};
        }
    }
    return area.x2 < 0 ? lv_area_t{0, 0, -1, -1} : area;
}

std::string Picture::art(const lv_area_t& area) const {
    std::string text;
    for (int y = area.y1; y <= area.y2; ++y) {
        for (int x = area.x1; x <= area.x2; ++x) {
            text += at(x, y) == 0 ? '.' : at(x, y) == 0xFFFFFF ? '#' : '+';
        }
        text += '\n';
    }
    return text;
}

void Picture::paste(const Picture& other, int left, int top, int scale) {
    for (int y = 0; y < other.height_ * scale; ++y) {
        for (int x = 0; x < other.width_ * scale; ++x) {
            // Dividing by `scale` repeats a source pixel: at scale 4, columns 0 to 3 read source
            // column 0. The index is checked against the whole vector and not the row, so `other`
            // must fit the width.
            pixels_.at((top + y) * width_ + left + x) = other.at(x / scale, y / scale);
        }
    }
}

void Picture::save_png(const std::string& path) const {
    std::vector<uint8_t> bytes;
    for (const uint32_t pixel : pixels_) {
        for (const int shift : {16, 8, 0}) bytes.push_back(pixel >> shift);
    }
    std::ofstream file(path, std::ios::binary);
    file << sim::png_response(width_, height_, bytes).body;
    EXPECT_TRUE(file.flush()) << path;
}

Screen::Screen(int ui_debug_mode) : gui_(start_gui(ui_debug_mode)) {
    gui_lock(gui_);
}

Screen::~Screen() {
    gui_unlock(gui_);
    daxo_record_close(RECORD_GUI);
}

Widget* Screen::root(GuiDisplayId display, GuiLayerId layer) const {
    return gui_get_root(gui_, layer, display);
}

void Screen::run(daxo::Milliseconds time) {
    gui_unlock(gui_);
    daxo_delay_tick(time.count());
    gui_lock(gui_);
}

bool Screen::wait_until(const std::function<bool()>& condition, daxo::Milliseconds limit) {
    gui_unlock(gui_);
    // `test::` picks the free function, as the plain name would find this member. The lock is held
    // for one check at a time, so the GUI can run in between.
    const bool held = test::wait_until(
        [&] {
            const GuiLock lock{gui_};
            return condition();
        },
        limit);
    gui_lock(gui_);
    return held;
}

void Screen::send(InputKey key, InputType type) {
    const InputEvent event{key, type};
    // The GUI outranks the case, so it has the lock until its queue is empty.
    gui_unlock(gui_);
    daxo_pubsub_publish(daxo::Record<DaxoPubSub>{RECORD_INPUT_EVENTS}, &event);
    gui_lock(gui_);
}

void Screen::press(InputKey key) {
    for (const InputType type : {InputTypePress, InputTypeShort, InputTypeRelease}) send(key, type);
}

Picture Screen::look(GuiDisplayId display) {
    lv_refr_now(nullptr);
    const GuiDisplayParameters& size = *gui_display_get_parameters(display);
    const uint8_t* frame = gui_display_get_frame_buffer(gui_, display);
    Picture picture(size.width, size.height);
    // A back pixel is one grey byte, spread over three channels: 0x80 becomes 0x808080. A front
    // pixel lies in memory as blue, green, red.
    for (uint32_t& pixel : picture.pixels_) {
        pixel = display == GuiDisplayIdBack ? frame[0] * 0x010101
                                            : frame[2] << 16 | frame[1] << 8 | frame[0];
        frame += size.bits_per_pixel / 8;
    }
    return picture;
}

Picture Screen::portrait() {
    const Picture matrix = look(GuiDisplayIdFront);
    const Picture oled = look(GuiDisplayIdBack);
    const int oled_top = matrix.height() * kFrontScale + 2 * kBezel;
    Picture both(matrix.width() * kFrontScale + 2 * kBezel,
                 oled_top + oled.height() * kBackScale + kBezel, kBezelColor);
    both.paste(matrix, kBezel, kBezel, kFrontScale);
    both.paste(oled, (both.width() - oled.width() * kBackScale) / 2, oled_top, kBackScale);
    return both;
}

void Screen::save(const std::string& name) {
    const char* folder = getenv("ZELPORA_SCREENS");
    // Returns before the portrait, so without the variable no refresh is forced here.
    if (!folder) return;
    std::filesystem::create_directories(folder);
    portrait().save_png(std::string(folder) + "/" + name + ".png");
}

size_t free_heap_without_images() {
    const daxo::Record<Gui> gui{RECORD_GUI};
    const GuiLock lock{gui};
    lv_image_cache_drop(nullptr);
    // Read under the same lock, so no drawing can fill the cache again first.
    return memmgr_get_free_heap();
}

DrawnAreas::DrawnAreas(lv_display_t* display) : display_(display) {
    lv_display_add_event_cb(display, record, LV_EVENT_REFR_READY, this);
}

DrawnAreas::~DrawnAreas() {
    // Matches the callback and `this` together, so another DrawnAreas on the same display keeps
    // its own.
    lv_display_remove_event_cb_with_user_data(display_, record, this);
}

void DrawnAreas::record(lv_event_t* event) {
    auto* drawn = static_cast<DrawnAreas*>(lv_event_get_user_data(event));
    for (const lv_area_t& area :
         lv_display_get_drawn_areas(static_cast<lv_display_t*>(lv_event_get_target(event)))) {
        drawn->areas.push_back(area);
    }
}

}  // namespace test
