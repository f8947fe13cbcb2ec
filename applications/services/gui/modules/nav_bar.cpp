/*
 * Shows an optional image, then either a header text or the trail of pushed locations, in one row
 * of three child objects. The strings in the bar are the source of truth, and the labels only
 * display what update() derives from them. Each function that changes the image, the header text
 * or the locations therefore ends in update(), which also runs when the bar's size changes, since
 * what fits depends on the width.
 */
#include "applications/services/gui/modules/nav_bar.h"

#include <cstring>
#include <string>
#include <vector>

#include "applications/services/gui/modules/parts.h"
#include "applications/services/gui/widget_class.h"

namespace {

constexpr int32_t kGapPx = 3;
constexpr int32_t kLetterSpacePx = 1;
constexpr char kHairSpace[] = "\u200A";

// Changes only the letters a to z. The bytes of a multi-byte UTF-8 character lie outside that
// range, so such characters pass through whole.
std::string in_capitals(const char* text) {
    std::string result = text;
    for (char& letter : result) {
        if (letter >= 'a' && letter <= 'z') letter -= 'a' - 'A';
    }
    return result;
}

}  // namespace

struct NavBar : Widget {
    NavBar() {
        make_flex_row(this);
        lv_obj_set_style_pad_column(this, kGapPx, LV_PART_MAIN);
        // A new image is empty already.
        lv_obj_add_flag(image, LV_OBJ_FLAG_HIDDEN);
    }

    using Events = gfx::EventCodes<LV_EVENT_SIZE_CHANGED, LV_EVENT_DRAW_POST>;
    template <lv_event_code_t Code>
    void on_event(lv_event_t* event) {
        if constexpr (Code == LV_EVENT_SIZE_CHANGED) {
            update();
        } else {
            // The end is one past the bar's last column: with x2 = 159 the fade covers columns 150
            // to 159.
            draw_fade_before(lv_event_get_layer(event), this, coords.x2 + 1);
        }
    }

    void update() {
        // Without locations the header text borrows the trail's label, and the null text hides the
        // other one.
        if (locations.empty()) {
            show(prefix_label, header_text.c_str());
            return show(active_label, nullptr);
        }

        // The current location shows whole, clear of the faded edge, and the trail before it gives
        // way; a location too long for the bar alone ends with dots.
        int32_t room = lv_obj_get_content_width(this) - kGapPx - kFadeWidthPx;
        // With a content width of 160 the room starts at 160 - 3 - 10 = 147; an image 20 wide
        // takes 23 more with its gap and leaves 124.
        if (lv_image_get_src(image)) room -= lv_image_get_src_width(image) + kGapPx;
        room = std::max<int32_t>(room, 0);
        // The limit is set before the location's own width is taken off, as the location may use
        // all the room. What is left afterwards is for the trail, and it may be negative.
        lv_obj_set_style_max_width(active_label, room, LV_PART_MAIN);
        room -= width_of(locations.back());

        std::string prefix;
        // Drops one more of the oldest steps per round until the trail fits. If none fits, the
        // shortest trail from the last round is shown all the same. There is at least one round,
        // as the list is not empty here.
        for (size_t skipped = 0; skipped < locations.size(); ++skipped) {
            prefix = trail_without(skipped);
            if (width_of(prefix) <= room) break;
        }
        show(prefix_label, prefix.c_str());
        show(active_label, locations.back().c_str());
    }

    // The flex row places its children in the order of their creation, so these three lines also
    // fix the order on screen.
    lv_obj_t* image = lv_image_create(this);
    lv_obj_t* prefix_label = make_label(0x777777);
    lv_obj_t* active_label = make_label(0xFFFFFF, LV_LABEL_LONG_MODE_DOTS);
    std::string header_text;
    std::vector<std::string> locations;

private:
    lv_obj_t* make_label(uint32_t color, lv_label_long_mode_t mode = LV_LABEL_LONG_MODE_CLIP) {
        lv_obj_t* label = lv_label_create(this);
        const lv_font_t* font = lv_theme_get_font_small(this);
        // One line high, in the same step as the rest.
        gfx::set_local_styles(
            label,
            {{LV_STYLE_TEXT_COLOR, gfx::to_style_value(lv_color_hex(color))},
             {LV_STYLE_TEXT_FONT, gfx::to_style_value(font)},
             {LV_STYLE_TEXT_LETTER_SPACE, gfx::to_style_value(kLetterSpacePx)},
             {LV_STYLE_PAD_TOP, gfx::to_style_value(int32_t{1})},
             {LV_STYLE_MAX_HEIGHT, gfx::to_style_value(lv_font_get_line_height(font))}},
            LV_PART_MAIN);
        lv_label_set_long_mode(label, mode);
        // A new label is empty already.
        lv_obj_add_flag(label, LV_OBJ_FLAG_HIDDEN);
        return label;
    }

    /// show_text(), but a label that shows the text already is left as it is: each of the bar's
    /// labels holds a copy of its own, which an update mostly gives it again.
    static void show(lv_obj_t* label, const char* text) {
        const bool hidden = lv_obj_has_flag(label, LV_OBJ_FLAG_HIDDEN);
        if (hidden == !text && strcmp(lv_label_get_text(label), text ? text : "") == 0) return;
        show_text(label, text);
    }

    // Must measure with the font and letter spacing that make_label() sets, or the trail would be
    // cut too early or too late.
    int32_t width_of(const std::string& text) {
        return lv_text_get_width(text.c_str(), text.size(), lv_theme_get_font_small(this),
                                 kLetterSpacePx);
    }

    /// The way to the current location, with dots for the oldest steps.
    std::string trail_without(size_t skipped) const {
        // For the locations A, B and C, skipping 0 gives "> A > B >", skipping 1 gives "> ... > B
        // >" and skipping 2 gives "> ... >". The last location is left out, as it has a label of
        // its own.
        std::string trail = ">";
        const auto add = [&](const char* step) {
            trail.append(kHairSpace).append(step).append(kHairSpace).append(">");
        };
        if (skipped > 0) add("...");
        for (size_t i = skipped; i + 1 < locations.size(); ++i) add(locations[i].c_str());
        return trail;
    }
};

constinit const lv_obj_class_t nav_bar_lvgl_class =
    widget_class<NavBar>({.name = "widget-nav-bar", .height_def = LV_SIZE_CONTENT});

NavBar* nav_bar_alloc(Widget* parent) {
    return widget_create<NavBar>(nav_bar_lvgl_class, parent);
}

void nav_bar_free(NavBar* bar) {
    widget_free(bar);
}

Widget* nav_bar_get_base(NavBar* bar) {
    return required(bar);
}

void nav_bar_set_header_image(NavBar* bar, const char* path) {
    show_image(required(bar)->image, path);
    bar->update();
}

void nav_bar_set_header_text(NavBar* bar, const char* text) {
    required(bar)->header_text = in_capitals(text ? text : "");
    bar->update();
}

void nav_bar_push_location(NavBar* bar, const char* name) {
    required(bar)->locations.push_back(in_capitals(required(name)));
    bar->update();
}

void nav_bar_pop_location(NavBar* bar) {
    nav_bar_pop_locations(bar, 1);
}

void nav_bar_pop_locations(NavBar* bar, size_t count) {
    // The check comes before the subtraction, which is unsigned and would wrap to a huge size.
    daxo_check(bar && count <= bar->locations.size());
    bar->locations.resize(bar->locations.size() - count);
    bar->update();
}

void nav_bar_reset_location(NavBar* bar) {
    nav_bar_pop_locations(bar, required(bar)->locations.size());
}
