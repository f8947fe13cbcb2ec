/// Fonts, loaded once and shared. One that nobody uses stays loaded until eight are.
///
/// Any thread, once the GUI has started. Views hold a `Font`, which does the counting.
#pragma once

#include "lib/daxo/record.h"
#include "lib/graphics/lvgl.h"

inline constexpr char RECORD_FONT_REGISTRY[] = "font_registry";

// The shared fonts. The regular ones of 5 and 9 pixels are built in, and cost no file access.
inline constexpr char kFontLanaPixelRegular11[] =
    "/ext/apps_assets/shared/fonts/lana_pixel_regular_11.font";
inline constexpr char kFontBold7[] = "/ext/apps_assets/shared/fonts/vesk_bold_7.font";
inline constexpr char kFontBold10[] = "/ext/apps_assets/shared/fonts/vesk_bold_10.font";
inline constexpr char kFontCondensed7[] = "/ext/apps_assets/shared/fonts/vesk_condensed_7.font";
inline constexpr char kFontRegular5[] = "/ext/apps_assets/shared/fonts/vesk_regular_5.font";
inline constexpr char kFontRegular7[] = "/ext/apps_assets/shared/fonts/vesk_regular_7.font";
inline constexpr char kFontRegular9[] = "/ext/apps_assets/shared/fonts/vesk_regular_9.font";
inline constexpr char kFontRegular14[] = "/ext/apps_assets/shared/fonts/vesk_regular_14.font";
inline constexpr char kFontSuperscript7[] = "/ext/apps_assets/shared/fonts/vesk_superscript_7.font";
inline constexpr char kFontTiny[] = "/ext/apps_assets/shared/fonts/vesk_tiny.font";

struct FontRegistry;

/// Never null: a file that cannot be loaded gives the built-in 5-pixel font.
const lv_font_t* font_registry_load_font(FontRegistry* registry, const char* path);

/// Once for each load. A font that did not come from the registry stops the system.
void font_registry_unload_font(FontRegistry* registry, const lv_font_t* font);

/// One reference to a font, or to none.
class Font {
public:
    Font() = default;
    explicit Font(const char* path) : font_(font_registry_load_font(registry_, path)) {}
    ~Font() { replace(nullptr); }

    /// Makes the font at `path` that of `obj`'s text, and lets go of the previous one.
    void apply(lv_obj_t* obj, const char* path) {
        const lv_font_t* font = font_registry_load_font(registry_, path);
        lv_obj_set_style_text_font(obj, font, LV_PART_MAIN);
        replace(font);
    }

    operator const lv_font_t*() const { return font_; }

private:
    void replace(const lv_font_t* font) {
        if (font_) font_registry_unload_font(registry_, font_);
        font_ = font;
    }

    daxo::Record<FontRegistry> registry_{RECORD_FONT_REGISTRY};
    const lv_font_t* font_ = nullptr;
};
