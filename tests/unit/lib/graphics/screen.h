/// The graphics library by itself: a clock moved by hand, files in memory and a display to look at.
#pragma once

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lib/builtin_assets/builtin_assets.h"
#include "lib/graphics/extensions.h"
#include "lib/graphics/lvgl.h"
#include "tests/unit/harness/kernel.h"

// GoogleTest finds this by the argument's namespace, so it has to stay in the global one, beside
// lv_area_t. Both corners lie inside the area.
inline void PrintTo(const lv_area_t& area, std::ostream* out) {
    *out << "(" << area.x1 << ", " << area.y1 << ") to (" << area.x2 << ", " << area.y2 << ")";
}

namespace test::graphics {

// Shared by successive screens and not set back between them, so count from its present value.
inline uint32_t now_ms = 0;
/// Drive 'C'.
inline std::map<std::string, std::string> files;
// Counts failed tries too, as it goes up before the path is looked up.
inline int files_opened = 0;
/// What the drive's reads returned, and how many reads there were.
inline size_t bytes_read = 0;
inline int reads = 0;
// In bytes, for a single allocation and not their sum; a request of exactly this size still
// passes.
inline constexpr size_t kLargestAllocation = 1'500'000;
inline size_t largest_allocation = kLargestAllocation;

// A missing file gives an empty string, just as an empty file does.
inline std::string read_host_file(const std::string& path) {
    std::stringstream content;
    content << std::ifstream(path, std::ios::binary).rdbuf();
    return content.str();
}

inline lv_fs_drv_t memory_drive() {
    using Stream = std::stringbuf;
    // With the cache, small reads may be served without a call to read_cb, so the counters show
    // what reached the drive, not what a decoder asked for.
    return {
        .letter = 'C',
        .cache_size = 64,
        .open_cb = [](lv_fs_drv_t*, const char* path, lv_fs_mode_t) -> void* {
            ++files_opened;
            // Each handle owns a copy of the content with its own position, until close_cb deletes
            // it. The check keeps operator[] from adding an empty file for an unknown path.
            return files.contains(path) ? new Stream(files[path]) : nullptr;
        },
        .close_cb =
            [](lv_fs_drv_t*, void* file) {
                delete static_cast<Stream*>(file);
                return LV_FS_RES_OK;
            },
        .read_cb =
            [](lv_fs_drv_t*, void* file, void* buffer, uint32_t size, uint32_t* done) {
                *done = static_cast<Stream*>(file)->sgetn(static_cast<char*>(buffer), size);
                // Near the end of a file this is less than the size asked for; at the end it is 0,
                // which still counts as a read.
                bytes_read += *done;
                ++reads;
                return LV_FS_RES_OK;
            },
        .seek_cb =
            [](lv_fs_drv_t*, void* file, uint32_t position, lv_fs_whence_t whence) {
                const auto from = whence == LV_FS_SEEK_END ? std::ios::end : std::ios::beg;
                const auto at =
                    static_cast<Stream*>(file)->pubseekoff(position, from, std::ios::in);
                // In a file of 10 bytes, position 10 is accepted and 11 gives the error.
                return at < 0 ? LV_FS_RES_HW_ERR : LV_FS_RES_OK;
            },
        .tell_cb =
            [](lv_fs_drv_t*, void* file, uint32_t* position) {
                *position = static_cast<Stream*>(file)->pubseekoff(0, std::ios::cur, std::ios::in);
                return LV_FS_RES_OK;
            },
    };
}

/// Lets time pass in the GUI's ticks of 8 ms.
inline void pass(uint32_t ms) {
    // The clock moves before the handler runs, so timers see the new time. pass(20) makes steps of
    // 8, 8 and 4; pass(0) runs no handler.
    for (uint32_t step; ms > 0; ms -= step) {
        now_ms += step = std::min(ms, 8U);
        lv_timer_periodic_handler();
    }
}

class Screen {
public:
    Screen(int width, int height, lv_color_format_t format = LV_COLOR_FORMAT_RGB888)
        : width(width),
          height(height),
          pixel_size(lv_color_format_get_size(format)),
          frame(width * height * pixel_size) {
        // The library keeps the pointer, so the drive has to outlive each screen.
        static lv_fs_drv_t drive = memory_drive();
        lv_init();
        lv_fs_drv_register(&drive);
        lv_tick_set_cb([] { return now_ms; });
        // The limit is read at each allocation, so a test can lower it once its screen is built.
        lv_mem_set_can_allocate_cb([](size_t size) { return size <= largest_allocation; });
        lv_font_set_default(&lv_font_vesk_regular_5);

        display = lv_display_create(width, height);
        lv_display_set_color_format(display, format);
        // In direct mode each changed area is drawn at its own place in this one buffer and the
        // rest keeps its earlier pixels. The library holds the address, so the frame must not be
        // resized.
        lv_display_set_buffers(display, frame.data(), nullptr, frame.size(),
                               LV_DISPLAY_RENDER_MODE_DIRECT);
        lv_display_set_user_data(display, this);
        lv_display_set_flush_cb(
            display, [](lv_display_t* display, const lv_area_t* area, uint8_t*) {
                auto* self = static_cast<Screen*>(lv_display_get_user_data(display));
                self->flushes.push_back(*area);
                // Two separate areas drawn in one refresh add two flushes but one frame.
                if (lv_display_flush_is_last(display)) ++self->frames;
                lv_display_flush_ready(display);
            });
        root = lv_display_get_screen_active(display);
        lv_obj_set_style_text_color(root, lv_color_white(), 0);
    }
    // The display holds pointers to this object and to its frame, which a copy would not take
    // over.
    Screen(const Screen&) = delete;
    ~Screen() {
        // Also deletes the objects on its screens, so pointers to them end here. The frame is
        // freed after this, when the library no longer draws into it.
        lv_display_delete(display);
        // What a test leaves in the image cache, or the limit it set on allocations, is not for
        // the next one.
        lv_image_cache_drop(nullptr);
        largest_allocation = kLargestAllocation;
    }

    const std::vector<uint8_t>& draw() {
        // Draws what has been invalidated, without waiting for the refresh timer. The reference
        // returned is to the live frame; copy it to compare two drawings.
        lv_refr_now(display);
        return frame;
    }

    const std::vector<uint8_t>& redraw_all() {
        lv_obj_invalidate(root);
        return draw();
    }

    /// 0xRRGGBB, as last drawn.
    uint32_t at(int x, int y) const {
        // Rows follow each other without padding, and x and y must lie on the screen. RGB888
        // stores blue first: bytes 40 40 FF give 0xFF4040. A grey byte 80 gives 0x808080.
        const uint8_t* pixel = &frame[(y * width + x) * pixel_size];
        return pixel_size < 3 ? pixel[0] * 0x010101 : pixel[2] << 16 | pixel[1] << 8 | pixel[0];
    }

    /// Draws, and gives the rows with '#' for white, '.' for black and '+' for the rest.
    std::vector<std::string> sketch() {
        draw();
        std::vector<std::string> rows(height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                rows[y] += at(x, y) == 0 ? '.' : at(x, y) == 0xFFFFFF ? '#' : '+';
            }
        }
        return rows;
    }

    /// Draws, and gives a PPM file.
    std::string portable_pixmap() {
        draw();
        std::string file = "P6 " + std::to_string(width) + " " + std::to_string(height) + " 255\n";
        for (int i = 0; i < width * height; ++i) {
            // The cast keeps the low eight bits, so 0xFF4040 is written as FF, 40, 40.
            for (const int shift : {16, 8, 0}) file += char(at(i % width, i / width) >> shift);
        }
        return file;
    }

    // These stay above the frame: members are initialised in order of declaration, and its size is
    // computed from them.
    const int width, height, pixel_size;
    std::vector<uint8_t> frame;
    std::vector<lv_area_t> flushes;  ///< One for each area drawn anew.
    int frames = 0;                  ///< The flushes that completed a frame.
    lv_display_t* display;
    lv_obj_t* root;
};

inline lv_obj_t* box(lv_obj_t* parent, int32_t width, int32_t height) {
    lv_obj_t* obj = lv_obj_create(parent);
    lv_obj_set_size(obj, width, height);
    return obj;
}

inline lv_obj_t* paint(lv_obj_t* obj, uint32_t rgb, lv_opa_t opa = LV_OPA_COVER) {
    lv_obj_set_style_bg_color(obj, lv_color_hex(rgb), 0);
    // Set along with the colour because a background is transparent by default.
    lv_obj_set_style_bg_opa(obj, opa, 0);
    return obj;
}

inline lv_obj_t* label(lv_obj_t* parent, const std::string& text) {
    lv_obj_t* obj = lv_label_create(parent);
    lv_label_set_text(obj, text.c_str());
    return obj;
}

/// An ".image" file.
inline std::string image_file(lv_color_format_t format, uint16_t width, uint16_t height,
                              const std::vector<uint8_t>& data, uint16_t stride = 0) {
    const uint16_t header[] = {uint16_t(format << 8 | 0x19), 0, width, height, stride, 0};
    // The length is passed because the header contains zero bytes, which would otherwise end the
    // string.
    return std::string(reinterpret_cast<const char*>(header), sizeof(header))
        .append(data.begin(), data.end());
}

}  // namespace test::graphics
