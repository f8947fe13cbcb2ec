// The two displays' frames, as the graphics library renders them and the drivers encode them.
#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "applications/services/back_display/back_display.h"
#include "applications/services/back_display/pack.h"
#include "applications/services/front_display/encoder.h"
#include "bench/cortex/count.h"
#include "lib/builtin_assets/builtin_assets.h"
#include "lib/graphics/lvgl.h"

namespace {

/// A picture file for drive 'C', in memory.
struct MemoryFile {
    const char* path = "";
    std::span<const uint8_t> data;
};

/// The drive holds one file at a time.
constinit MemoryFile file_on_drive;

struct OpenFile {
    const MemoryFile& file;
    uint32_t position = 0;
};

lv_fs_drv_t memory_drive() {
    return {
        .letter = 'C',
        .cache_size = 64,
        .open_cb = [](lv_fs_drv_t*, const char* path, lv_fs_mode_t) -> void* {
            return strcmp(file_on_drive.path, path) == 0 ? new OpenFile{file_on_drive} : nullptr;
        },
        .close_cb =
            [](lv_fs_drv_t*, void* file) {
                delete static_cast<OpenFile*>(file);
                return LV_FS_RES_OK;
            },
        .read_cb =
            [](lv_fs_drv_t*, void* handle, void* buffer, uint32_t size, uint32_t* done) {
                auto& file = *static_cast<OpenFile*>(handle);
                *done = std::min<uint32_t>(size, file.file.data.size() - file.position);
                memcpy(buffer, file.file.data.data() + file.position, *done);
                file.position += *done;
                return LV_FS_RES_OK;
            },
        .seek_cb =
            [](lv_fs_drv_t*, void* handle, uint32_t position, lv_fs_whence_t whence) {
                auto& file = *static_cast<OpenFile*>(handle);
                const uint32_t size = file.file.data.size();
                file.position = whence == LV_FS_SEEK_END ? size - position : position;
                return file.position <= size ? LV_FS_RES_OK : LV_FS_RES_HW_ERR;
            },
        .tell_cb =
            [](lv_fs_drv_t*, void* handle, uint32_t* position) {
                *position = static_cast<OpenFile*>(handle)->position;
                return LV_FS_RES_OK;
            },
    };
}

/// An ".image" file.
std::vector<uint8_t> image_file(lv_color_format_t format, uint16_t width, uint16_t height,
                                uint8_t fill) {
    const uint16_t header[] = {uint16_t(format << 8 | 0x19), 0, width, height, 0, 0};
    std::vector<uint8_t> file(reinterpret_cast<const uint8_t*>(header),
                              reinterpret_cast<const uint8_t*>(header) + sizeof(header));
    file.resize(file.size() + width * height * lv_color_format_get_size(format), fill);
    return file;
}

/// A display whose frame lies in `frame`, drawn at once when asked.
class Screen {
public:
    Screen(int32_t width, int32_t height, lv_color_format_t format, std::span<uint8_t> frame) {
        static lv_fs_drv_t drive = memory_drive();
        static bool started = false;
        if (!std::exchange(started, true)) {
            lv_init();
            lv_fs_drv_register(&drive);
            lv_tick_set_cb([] { return uint32_t{0}; });
            lv_font_set_default(&lv_font_vesk_regular_5);
        }
        display_ = lv_display_create(width, height);
        lv_display_set_color_format(display_, format);
        lv_display_set_buffers(display_, frame.data(), nullptr, frame.size(),
                               LV_DISPLAY_RENDER_MODE_DIRECT);
        lv_display_set_flush_cb(display_, [](lv_display_t* display, const lv_area_t*, uint8_t*) {
            lv_display_flush_ready(display);
        });
        root = lv_display_get_screen_active(display_);
        lv_obj_set_style_text_color(root, lv_color_white(), 0);
    }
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

lv_obj_t* label(lv_obj_t* parent, const char* text) {
    lv_obj_t* obj = lv_label_create(parent);
    lv_label_set_text(obj, text);
    return obj;
}

lv_obj_t* box(lv_obj_t* parent, int32_t width, int32_t height) {
    lv_obj_t* obj = lv_obj_create(parent);
    lv_obj_set_size(obj, width, height);
    return obj;
}

front_display::Frame front_frame;
front_display::WireFrame wire;
uint8_t back_frame[kBackDisplayFrameSize];
back_display::PackedFrame packed;

front_display::Encoder& encoder() {
    static front_display::Encoder encoder;
    encoder.set_brightness(100);
    return encoder;
}

}  // namespace

BENCH_CASE(FrontDisplayEncoding, 2048) {
    for (size_t i = 0; i < front_frame.size(); ++i) front_frame[i] = i | 1;
    const front_display::Encoder& led = encoder();
    bench::count("front display: encoding a frame", 200'000,
                 [&] { led.encode(front_frame, wire); });
}

BENCH_CASE(FrontScreen, 4096) {
    Screen screen(kFrontDisplayWidth, kFrontDisplayHeight, LV_COLOR_FORMAT_RGB888, front_frame);
    // The dearest kind of background: every pixel has to be mixed.
    const std::vector<uint8_t> back = image_file(LV_COLOR_FORMAT_ARGB8888, 72, 16, 0xC0);
    file_on_drive = {"/back.image", back};
    lv_image_set_src(lv_image_create(screen.root), "/back.image");
    lv_obj_t* text = label(screen.root, "Focus 24:59");
    lv_obj_set_style_text_font(text, &lv_font_vesk_regular_9, 0);
    lv_obj_center(text);
    screen.draw();
    const front_display::Encoder& led = encoder();
    bench::count("graphics: front screen, image and label, rendered and encoded", 150'000, [&] {
        screen.redraw_all();
        led.encode(front_frame, wire);
    });
    file_on_drive = {};
}

BENCH_CASE(BackMenu, 4096) {
    Screen screen(kBackDisplayWidth, kBackDisplayHeight, LV_COLOR_FORMAT_L8, back_frame);
    lv_obj_t* menu = box(screen.root, 148, 80);
    lv_obj_set_flex_flow(menu, LV_FLEX_FLOW_COLUMN);
    lv_obj_set_style_pad_all(menu, 2, 0);
    lv_obj_set_style_text_font(menu, &lv_font_vesk_regular_9, 0);
    for (const char* title :
         {"Brightness", "Sound", "Time and date", "Bluetooth", "About device"}) {
        lv_obj_t* row = box(menu, LV_PCT(100), 15);
        lv_obj_set_flex_align(row, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER);
        lv_obj_set_style_pad_hor(row, 3, 0);
        lv_obj_set_style_pad_column(row, 4, 0);
        lv_obj_set_style_radius(row, 4, 0);
        lv_obj_t* icon = lv_image_create(row);
        lv_image_set_src(icon, &I_error_back_11x11);
        lv_obj_set_style_image_recolor_opa(icon, LV_OPA_COVER, 0);
        lv_obj_set_flex_grow(label(row, title), 1);
        label(row, "Auto");
        label(row, ">");
    }
    lv_obj_t* selected = lv_obj_get_child(menu, 1);
    lv_obj_set_style_bg_color(selected, lv_color_hex(0xFFFFFF), 0);
    lv_obj_set_style_bg_opa(selected, LV_OPA_COVER, 0);
    lv_obj_set_style_text_color(selected, lv_color_black(), 0);
    screen.draw();
    bench::count("graphics: back menu of five rows, rendered and packed", 400'000, [&] {
        screen.redraw_all();
        back_display::pack(back_frame, packed);
    });
}
