// The two displays' frames, as the graphics library renders them and the drivers encode them.
#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "applications/main/vesk/widgets/timer_label.h"
#include "applications/services/back_display/back_display.h"
#include "applications/services/back_display/pack.h"
#include "applications/services/font_registry/font_registry.h"
#include "applications/services/front_display/encoder.h"
#include "applications/services/gui/gui.h"
#include "applications/services/gui/widget_class.h"
#include "bench/cortex/count.h"
#include "bench/cortex/memory_drive.h"
#include "bench/cortex/screen.h"
#include "lib/builtin_assets/builtin_assets.h"
#include "lib/graphics/extensions.h"
#include "lib/graphics/lvgl.h"

namespace {

/// An ".image" file.
std::vector<uint8_t> image_file(lv_color_format_t format, uint16_t width, uint16_t height,
                                uint8_t fill) {
    // Six 16-bit fields make the 12-byte header: on this little-endian core the first byte is 0x19
    // and the second the format, then come the flags, the size, and two fields left at zero.
    const uint16_t header[] = {uint16_t(format << 8 | 0x19), 0, width, height, 0, 0};
    std::vector<uint8_t> file(reinterpret_cast<const uint8_t*>(header),
                              reinterpret_cast<const uint8_t*>(header) + sizeof(header));
    // Only the pixels are filled, the header stays. For the 72 by 16 ARGB8888 background that is
    // 4608 bytes after the 12, and a fill of 0xC0 sets the alpha byte too, so each pixel is partly
    // transparent.
    file.resize(file.size() + width * height * lv_color_format_get_size(format), fill);
    return file;
}

// LVGL copies the text into the label, so `text` need only live through this call.
lv_obj_t* label(lv_obj_t* parent, const char* text) {
    lv_obj_t* obj = lv_label_create(parent);
    lv_label_set_text(obj, text);
    return obj;
}

// The parent owns the new object, as it does a label's: deleting the display in the destructor of
// `Screen` takes the whole tree with it, and no case deletes these objects itself.
lv_obj_t* box(lv_obj_t* parent, int32_t width, int32_t height) {
    lv_obj_t* obj = lv_obj_create(parent);
    lv_obj_set_size(obj, width, height);
    return obj;
}

// Shared by the cases and kept in static storage, away from their small stacks. A `Screen` renders
// straight into its frame, and the encoder or the packer then reads that same array, so no copy
// lies between the two steps.
front_display::Frame front_frame;
front_display::WireFrame wire;
uint8_t back_frame[kBackDisplayFrameSize];
back_display::PackedFrame packed;

// One encoder serves all the cases. Each call sets the brightness again, so a case's figure does
// not hang on which case ran before; the calls stay outside the counted lambdas.
front_display::Encoder& encoder() {
    static front_display::Encoder encoder;
    encoder.set_brightness(100);
    return encoder;
}

}  // namespace

BENCH_CASE(FrontDisplayEncoding, 2048) {
    // Setting the lowest bit keeps every byte from being zero: the bytes run 1, 1, 3, 3, 5, 5 up
    // to 255 and then start again at 1.
    for (size_t i = 0; i < front_frame.size(); ++i) front_frame[i] = i | 1;
    const front_display::Encoder& led = encoder();
    bench::count("front display: encoding a frame", 200'000,
                 [&] { led.encode(front_frame, wire); });
}

BENCH_CASE(FrontScreen, 4096) {
    bench::Screen screen(kFrontDisplayWidth, kFrontDisplayHeight, LV_COLOR_FORMAT_RGB888,
                         front_frame, GuiDisplayIdFront);
    // The dearest kind of background: every pixel has to be mixed.
    const std::vector<uint8_t> back = image_file(LV_COLOR_FORMAT_ARGB8888, 72, 16, 0xC0);
    // The drive must hold the file before the image's source is set, since LVGL opens the path to
    // read the header.
    bench::put_files({{"/back.image", back}});
    lv_image_set_src(lv_image_create(screen.root), "/back.image");
    lv_obj_t* text = label(screen.root, "Focus 24:59");
    lv_obj_set_style_text_font(text, &lv_font_vesk_regular_9, 0);
    lv_obj_center(text);
    // A first draw outside the count, so that the first layout is not part of the figure. Later
    // draws need `redraw_all`, because LVGL renders only invalidated areas.
    screen.draw();
    const front_display::Encoder& led = encoder();
    bench::count("graphics: front screen, image and label, rendered and encoded", 150'000, [&] {
        screen.redraw_all();
        led.encode(front_frame, wire);
    });
    bench::put_files({});
}

BENCH_CASE(BackMenu, 4096) {
    bench::Screen screen(kBackDisplayWidth, kBackDisplayHeight, LV_COLOR_FORMAT_L8, back_frame,
                         GuiDisplayIdBack);
    // Five rows of 15 pixels take 75, and the padding of 2 above and below makes 79 of the 80,
    // before any gap between rows.
    lv_obj_t* menu = box(screen.root, 148, 80);
    lv_obj_set_flex_flow(menu, LV_FLEX_FLOW_COLUMN);
    lv_obj_set_style_pad_all(menu, 2, 0);
    lv_obj_set_style_text_font(menu, &lv_font_vesk_regular_9, 0);
    for (const char* title :
         {"Brightness", "Sound", "Time and date", "Bluetooth", "About device"}) {
        lv_obj_t* row = box(menu, LV_PCT(100), 15);
        // No flow is set on the row, so it keeps LVGL's default, left to right: icon, title,
        // "Auto", ">".
        lv_obj_set_flex_align(row, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER);
        lv_obj_set_style_pad_hor(row, 3, 0);
        lv_obj_set_style_pad_column(row, 4, 0);
        lv_obj_set_style_radius(row, 4, 0);
        lv_obj_t* icon = lv_image_create(row);
        lv_image_set_src(icon, &I_error_back_11x11);
        lv_obj_set_style_image_recolor_opa(icon, LV_OPA_COVER, 0);
        // The title alone grows, so it takes the spare width and pushes "Auto" and ">" to the
        // right edge.
        lv_obj_set_flex_grow(label(row, title), 1);
        label(row, "Auto");
        label(row, ">");
    }
    // Children count from zero, so this is "Sound". Text colour is inherited, so one style on the
    // row turns all its labels black against the white fill.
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

BENCH_CASE(CountingScreen, 4096) {
    constexpr char kBadge[] = "/ext/apps_assets/vesk/images/indicator_vesk_41x16.image";
    bench::put_files({
        {kFontRegular7, regular_font_data()},
        {kFontCondensed7, condensed_font_data()},
        {kFontSuperscript7, superscript_font_data()},
        {kBadge, badge_image_data()},
    });
    {
        // As the focus app counts: the badge on the left, the time left beside it.
        bench::Screen screen(kFrontDisplayWidth, kFrontDisplayHeight, LV_COLOR_FORMAT_RGB888,
                             front_frame, GuiDisplayIdFront);
        Widget* window = widget_create<Widget>(widget_lvgl_class, screen.root);
        widget_set_size(window, kFrontDisplayWidth, kFrontDisplayHeight);
        lv_image_set_src(lv_image_create(window), kBadge);
        TimerLabel* label = timer_label_alloc(window);
        widget_set_align(timer_label_get_base(label), AlignTopRight);
        // In seconds: 19 * 60 + 54 = 1194, which is 19:54 left.
        timer_label_set_time(label, 19 * 60 + 54);
        screen.draw();
        const front_display::Encoder& led = encoder();
        bench::count("graphics: focus timer counting, rendered and encoded", 150'000, [&] {
            screen.redraw_all();
            led.encode(front_frame, wire);
        });
        // Both are drawn: the badge on the left and the time on the right have lit pixels.
        const auto lit_between = [](size_t from_x, size_t to_x) {
            for (size_t i = 0; i < front_frame.size(); ++i) {
                // Three bytes make a pixel, so bytes 126 to 128 are pixel 42, in column 42 of the
                // top row. `to_x` itself is not included.
                const size_t x = i / 3 % kFrontDisplayWidth;
                if (x >= from_x && x < to_x && front_frame[i] != 0) return true;
            }
            return false;
        };
        // Looks at the frame that the last counted redraw left. The right range starts at 42, past
        // the 41 columns that the badge's path names, so the badge cannot pass for the time.
        if (!lit_between(0, 30) || !lit_between(42, kFrontDisplayWidth)) {
            bench::fail("the counting screen lacks its badge or its time");
        }
        // Must come before the block ends: the screen's destructor deletes the window, and the
        // label's objects with it.
        timer_label_free(label);
    }
    bench::put_files({});
}
