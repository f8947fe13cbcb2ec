// The pages General, Firmware and Compliance Info.
#include <cinttypes>
#include <span>

#include "applications/services/device_name/device_name.h"
#include "applications/services/gui/modules/flex_layout.h"
#include "applications/services/gui/modules/image.h"
#include "applications/services/gui/modules/label.h"
#include "applications/services/sl_info/sl_info.h"
#include "applications/settings/about/about.h"
#include "lib/config/product.h"
#include "lib/settings_helpers/settings_views.h"
#include "lib/version/version.h"
#include "targets/k21/daxo_hal/daxo_hal_version.h"

namespace about {

namespace {

constexpr char kFont7[] = "/ext/apps_assets/shared/fonts/vesk_regular_7.font";

constexpr int kFrontWidth = 72;
constexpr int kFrontHeight = 16;
constexpr int kBackWidth = 160;
constexpr int kBackHeight = 80;

constexpr uint16_t kApiMajor = 27;
constexpr uint16_t kApiMinor = 15;
constexpr uint16_t kApiPatch = 0;

constexpr size_t kSerialFirstLine = 9;  ///< Bytes of the serial number on its first line.

constexpr const char* kComplianceLogos[] = {
    "/ext/apps_assets/about/images/about_fcc_back_24x24.image",
    "/ext/apps_assets/about/images/about_ce_back_24x24.image",
    "/ext/apps_assets/about/images/about_uk_back_24x24.image",
    "/ext/apps_assets/about/images/about_dispose_back_24x24.image",
    "/ext/apps_assets/about/images/about_rohs_back_24x24.image",
};

/// A text with inline colours shows a "#" of its own only when it is doubled.
void cat_escaped(DaxoString* text, const char* value) {
    // "Lab #2" becomes "Lab ##2". The rest of the text is copied as it is, byte by byte, so UTF-8
    // sequences stay whole.
    for (const char* c = value; *c; ++c) {
        if (*c == '#') daxo_string_push_back(text, '#');
        daxo_string_push_back(text, *c);
    }
}

// Adds a caption and the address stored under `key`. If the lookup fails, nothing is added at all,
// so the page has no caption without a value.
void cat_radio_mac(DaxoString* text, const SlInfo* info, const char* caption, const char* key) {
    const char* mac = nullptr;
    if (sl_info_get_value(info, key, &mac) != SlInfoStatusOk) return;
    // "#888888 " starts grey text and the next single "#" ends it, so the caption is grey and the
    // address below it has the label's normal colour.
    daxo_string_cat_printf(text, "#888888 %s:#\n%s\n", caption, mac);
}

}  // namespace

// Builds the page from top to bottom by appending. The two records are opened in blocks of their
// own, so each is released as soon as its values are in the text.
void about_general_text(DaxoString* text) {
    {
        const daxo::Record<DeviceName> device_name{RECORD_DEVICE_NAME};
        const daxo::String name;
        device_name_get(device_name, name);
        // The one call here that replaces the text; the later ones append. Whatever the caller's
        // string held before is dropped, so this part has to come first.
        daxo_string_set_str(text, "#888888 Name:# ");
        // A name can hold a "#", which would otherwise be taken for a colour mark and upset the
        // colours of the text after it.
        cat_escaped(text, name.c_str());
        daxo_string_cat_str(text, "\n");
    }

    daxo_string_cat_str(text, "#888888 Serial number:#\n");
    const std::span uid{daxo_hal_version_uid(), daxo_hal_version_uid_size()};
    for (size_t i = 0; i < uid.size(); ++i) {
        // The break comes before the byte at index 9, so the first line holds 18 hex digits. A
        // number of nine bytes or fewer stays on one line.
        if (i == kSerialFirstLine) daxo_string_cat_str(text, "\n");
        daxo_string_cat_printf(text, "%02x", uid[i]);
    }
    // Version 1, target 21, body 2 and connect 3 would read "1.K21B2C3". The leading line break
    // ends the serial number, whose loop adds none after the last byte.
    daxo_string_cat_printf(text, "\n#888888 Hardware version:#\n%u.K%uB%uC%u\n",
                           daxo_hal_version_get_hw_version(), daxo_hal_version_get_hw_target(),
                           daxo_hal_version_get_hw_body(), daxo_hal_version_get_hw_connect());

    {
        const daxo::Record<SlInfo> info{RECORD_SL_INFO};
        cat_radio_mac(text, info, "Mac address [Wi-Fi]", "sl_wifi_mac");
        cat_radio_mac(text, info, "Mac address [BLE]", "sl_ble_mac");
    }

    const uint8_t* mac = daxo_hal_version_get_usb_mac();
    daxo_string_cat_printf(text, "#888888 Mac address [USB]:#\n%02x:%02x:%02x:%02x:%02x:%02x\n",
                           mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    daxo_string_cat_printf(text, "#888888 Front display:#\n%dx%d (LED)\n", kFrontWidth,
                           kFrontHeight);
    // The last entry has no line break, so the page does not end in an empty line.
    daxo_string_cat_printf(text, "#888888 Back display:#\n%dx%d (OLED)", kBackWidth, kBackHeight);
}

// Replaces the text in one call. The uptime is a parameter, so the result can be made for any time
// and not just for the present one.
void about_firmware_text(DaxoString* text, uint64_t uptime_ms) {
    const Version* version = version_get();
    constexpr uint64_t kMsPerMinute = 60'000;
    // Whole minutes; the seconds are dropped. 93,784,000 ms are 1563 minutes: 1563 / 1440 = 1 day,
    // 1563 / 60 % 24 = 2 hours and 1563 % 60 = 3 minutes, shown as "1d 02h 03m". The days have no
    // upper limit.
    const uint64_t minutes = uptime_ms / kMsPerMinute;
    daxo_string_printf(text,
                       "#888888 Version:# %s\n"
                       "#888888 Branch:#\n%s\n"
                       "#888888 Commit hash:#\n%s\n"
                       "#888888 API version:# %u.%u.%u\n"
                       "#888888 Build date:#\n%s\n"
                       "#888888 Uptime:# %" PRIu64 "d %02" PRIu64 "h %02" PRIu64 "m\n",
                       version_get_version(version), version_get_gitbranch(version),
                       version_get_githash(version), kApiMajor, kApiMinor, kApiPatch,
                       version_get_builddate(version), minutes / (24 * 60), minutes / 60 % 24,
                       minutes % 60);
}

namespace {

// Gives about_firmware_text the single-parameter form in which TextPage calls its Compose, with
// the present uptime filled in.
void firmware_text(DaxoString* text) {
    about_firmware_text(text, daxo_get_uptime_ms());
}

/// General and Firmware: one text, made when the page is entered.
template <auto Compose>
struct TextPage {
    void on_enter() {
        const daxo::String text;
        // Composed before the UI lock is taken: the General page waits for the device name, and
        // the screens would stand still if the lock were held meanwhile.
        Compose(text);
        const auto lock = app.lock();
        settings::show_text_page(app, text.c_str());
    }

    bool on_back() {
        app.pop_location();
        return false;
    }

    void on_exit() { settings::leave_text_page(app); }

    About& app;
};

// Adds a small text to `parent`, under the caller's UI lock. Inline colours have to be on, or
// marks such as "#888888" would show as plain characters. The height follows the text, so several
// lines fit.
Label* text_label(Widget* parent, const char* text) {
    Label* label = label_alloc(parent);
    label_set_inline_text_color_formatting(label, true);
    label_set_font(label, kFont7);
    label_set_text(label, text);
    widget_set_height_content(label_get_base(label));
    return label;
}

// The product's ids, the row of logos and the address for the certificates, one below the other on
// the back display. The front shows just the hint to look there.
struct CompliancePage {
    void on_enter() {
        const auto lock = app.lock();
        about_show_look_at_back(app);

        FlexLayout* column = flex_layout_alloc(app.back_window(), FlexLayoutTypeColumn);
        Widget* base = flex_layout_get_base(column);
        flex_layout_set_spacing(column, 3);
        widget_set_padding(base, 2, 0, 0, 0);
        // Texts and logos together can be taller than the back display, so the column shows that
        // it scrolls.
        widget_set_scrollbar_enabled(base, true);

        const daxo::String ids;
        daxo_string_printf(ids,
                           "#888888 Product:# Zelpora\n#888888 Model/HVIN:# ZL.1\n"
                           "#888888 FCC ID:# %s\n#888888 IC:# %s",
                           daxo_hal_version_get_fcc_id(), daxo_hal_version_get_ic_id());
        text_label(base, ids.c_str());

        // A row inside the column, made between the two texts because the layout places its
        // children in the order in which they were made. Its height follows the logos.
        FlexLayout* logos = flex_layout_alloc(base, FlexLayoutTypeRow);
        widget_set_height_content(flex_layout_get_base(logos));
        flex_layout_set_align(logos, FlexLayoutAlignSpaceEvenly, FlexLayoutAlignCenter,
                              FlexLayoutAlignCenter);
        for (const char* path : kComplianceLogos) {
            Image* logo = image_alloc(flex_layout_get_base(logos));
            image_set_source(logo, path);
            widget_set_size_content(image_get_base(logo));
        }

        const daxo::String visit;
        daxo_string_printf(visit, "#888888 For all compliance#\n#888888 certificates visit:#\n%s\n",
                           product::kComplianceAddress);
        text_label(base, visit.c_str());
    }

    bool on_back() {
        app.pop_location();
        return false;
    }

    void on_exit() {
        const auto lock = app.lock();
        app.clear_windows();
    }

    About& app;
};

}  // namespace

// The same page type serves both scenes; the function given as the template argument decides the
// text.
constinit const Scene general_scene = settings::scene<TextPage<about_general_text>, About>();
constinit const Scene firmware_scene = settings::scene<TextPage<firmware_text>, About>();
constinit const Scene compliance_scene = settings::scene<CompliancePage, About>();

}  // namespace about
