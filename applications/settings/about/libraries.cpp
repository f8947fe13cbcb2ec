// The libraries in the image, their licences, and a QR code of each one's home page.
#include "applications/services/gui/modules/flex_layout.h"
#include "applications/services/gui/modules/label.h"
#include "applications/services/gui/modules/qr_code.h"
#include "applications/services/gui/modules/submenu.h"
#include "applications/settings/about/about.h"
#include "lib/config/product.h"
#include "lib/graphics/lvgl.h"

namespace about {

namespace {

namespace page = product::home_page;

// As docs/dependencies.md lists them, with the licence of the copy that is built in.
constexpr AboutLibInfo kLibraries[] = {
    {"cJSON", "MIT", page::kCjson},
    {"FatFs", "FatFs (BSD-1-Clause style)", page::kFatFs},
    {"FreeRTOS", "GPL-2.0 with exception", page::kFreeRtos},
    {"heatshrink", "ISC", page::kHeatshrink},
    {"libstdc++", "GPL-3.0 with exception", page::kLibstdcxx},
    {"LodePNG", "Zlib", page::kLodePng},
    {"lwIP", "BSD-3-Clause", page::kLwip},
    {"Mbed TLS", "Apache-2.0 or GPL-2.0+", page::kMbedTls},
    {"Mongoose", "GPL-2.0", page::kMongoose},
    {"nanopb", "Zlib", page::kNanopb},
    {"newlib-nano", "BSD-style", page::kNewlib},
    {"qrcodegen", "MIT", page::kQrcodegen},
    {"QuickJS", "MIT", page::kQuickJs},
    {"TinyUSB", "MIT", page::kTinyUsb},
    {"zlib", "Zlib", page::kZlib},
};

constexpr char kFont7[] = "/ext/apps_assets/shared/fonts/vesk_regular_7.font";
constexpr char kFont9[] = "/ext/apps_assets/shared/fonts/vesk_regular_9.font";
constexpr Color kGrey{.b = 0x88, .g = 0x88, .r = 0x88, .a = 0xFF};
constexpr int32_t kQrSize = 39;

// The list of libraries on both displays. A choice travels from on_chosen as an event to on_event,
// which stores the index in the app for InfoScene to read.
struct ListScene {
    void on_enter() {
        const auto lock = app.lock();
        for (const GuiDisplayId display : kGuiDisplays) {
            Submenu* submenu = submenu_alloc(app.window(display));
            const bool is_front = display == GuiDisplayIdFront;
            for (uint32_t i = 0; i < std::size(kLibraries); ++i) {
                // As in the main menu, the front list alone reports a choice.
                submenu_add_item(submenu, kLibraries[i].name, nullptr, i,
                                 is_front ? on_chosen : nullptr, app.shell());
            }
            // Selects the library that was last opened, so that a return from its details lands on
            // the same row. The main menu sets the index to 0 before it opens this scene.
            submenu_set_selected_item_index(submenu, app.license_lib_index);
            widget_set_scrollbar_enabled(submenu_get_base(submenu), true);
        }
    }

    static void on_chosen(uint32_t index, void* shell) {
        // Event numbers start at 1, not 0: choosing "FatFs", at index 1, sends event 2, and
        // on_event turns it back into index 1.
        static_cast<settings::Shell*>(shell)->send(index + kEventLibSelectStart);
    }

    bool on_event(uint32_t event) {
        // With 15 libraries, events 1 to 15 pass. This range keeps the stored index inside the
        // table, which about_get_lib_info insists on.
        if (event < kEventLibSelectStart || event >= kEventLibSelectStart + std::size(kLibraries)) {
            return false;
        }
        // Stored before the scene is opened, because InfoScene::on_enter looks the library up by
        // this index.
        app.license_lib_index = event - kEventLibSelectStart;
        app.open(SceneIdLibInfo);
        return true;
    }

    bool on_back() {
        // Takes off the location that the main scene pushed when it opened this list.
        app.pop_location();
        return false;
    }

    void on_exit() {
        const auto lock = app.lock();
        app.clear_windows();
    }

    About& app;
};

// One library's details: name and licence on the left of the back display, the QR code on the
// right, and a pointer to that display on the front. It pushes no location of its own, so it needs
// no on_back to remove one.
struct InfoScene {
    void on_enter() {
        // The entry lies in the constant table, so its strings stay valid for as long as the
        // program runs.
        const AboutLibInfo& library = about_get_lib_info(app.license_lib_index);
        const auto lock = app.lock();
        // The bar belongs to the shell and not to this scene, so on_exit has to bring it back. The
        // call takes the lock as an argument, which ties it to a caller that holds one.
        app.show_nav_bar(lock, false);
        about_show_look_at_back(app);

        FlexLayout* row = flex_layout_alloc(app.back_window(), FlexLayoutTypeRow);
        Widget* row_base = flex_layout_get_base(row);
        flex_layout_set_spacing(row, 12);
        widget_set_padding(row_base, 8, 8, 0, 0);
        flex_layout_set_align(row, FlexLayoutAlignSpaceBetween, FlexLayoutAlignCenter,
                              FlexLayoutAlignCenter);

        // The column is the first child of the row and the QR code the second, so the texts stand
        // before the code.
        FlexLayout* column = flex_layout_alloc(row_base, FlexLayoutTypeColumn);
        flex_layout_set_spacing(column, 2);
        flex_layout_set_align(column, FlexLayoutAlignCenter, FlexLayoutAlignStart,
                              FlexLayoutAlignStart);
        // The code keeps its own size, and the column grows into the width that is left.
        flex_layout_set_child_widget_grow(row, flex_layout_get_base(column), 1);

        Label* name = label_alloc(flex_layout_get_base(column));
        label_set_font(name, kFont9);
        label_set_text(name, library.name);
        widget_set_size_content(label_get_base(name));

        const daxo::String license;
        daxo_string_printf(license, "License: %s", library.license);
        Label* license_label = label_alloc(flex_layout_get_base(column));
        label_set_font(license_label, kFont7);
        label_set_text_color(license_label, kGrey);
        label_set_text(license_label, license.c_str());
        // Bound to the column's width, with a height that follows the text, so that a long licence
        // such as "GPL-2.0 with exception" can go on to another line instead of pushing the code
        // aside.
        widget_set_width(label_get_base(license_label), lv_pct(100));
        widget_set_height_content(label_get_base(license_label));

        QRCode* code = qr_code_alloc(row_base);
        qr_code_set_size(code, kQrSize);
        qr_code_set_data(code, library.url);
        widget_set_size_content(qr_code_get_base(code));
        widget_set_padding(qr_code_get_base(code), 2, 2, 2, 2);
    }

    void on_exit() {
        // One lock covers both steps, so the screen is not drawn between the cleared windows and
        // the return of the bar.
        const auto lock = app.lock();
        app.clear_windows();
        app.show_nav_bar(lock, true);
    }

    About& app;
};

}  // namespace

size_t about_get_libs_count() {
    return std::size(kLibraries);
}

const AboutLibInfo& about_get_lib_info(size_t index) {
    // The last valid index is one below the count: with 15 entries, 14 passes and 15 stops the
    // system.
    daxo_check(index < std::size(kLibraries));
    return kLibraries[index];
}

constinit const Scene libs_list_scene = settings::scene<ListScene, About>();
constinit const Scene lib_info_scene = settings::scene<InfoScene, About>();

}  // namespace about
