/*
 * Builds the widgets for the account screens and updates them on either display. Each alloc
 * function makes one layout for the small front matrix and another for the back screen, then
 * returns a struct of plain pointers to the parts that change later. The matching set_state
 * functions take that struct, so the alloc call has to come first and its widgets must still
 * exist. For a pairing code, the spinner and the code take turns in one row, with a countdown
 * beside them while the code has time left. On the front the countdown sits in a corner, and the
 * row is measured again after such an update so that the two do not overlap.
 */
#include "applications/settings/account_settings/account_views.h"

#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/gui/modules/flex_layout.h"
#include "applications/services/gui/modules/image.h"
#include "applications/services/gui/modules/label.h"
#include "applications/services/gui/widget_class.h"
#include "lib/config/product.h"
#include "lib/graphics/lvgl.h"
#include "lib/settings_helpers/settings_views.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"

namespace {

constexpr char kBold10[] = "/ext/apps_assets/shared/fonts/vesk_bold_10.font";
constexpr char kRegular7[] = "/ext/apps_assets/shared/fonts/vesk_regular_7.font";
constexpr char kSuperscript7[] = "/ext/apps_assets/shared/fonts/vesk_superscript_7.font";

/// How far the front's countdown hangs below the matrix's bottom right corner.
constexpr int32_t kClockDrop = 1;

// The channels are named in the order b, g, r, a. The greys have three equal channels, and the
// countdown's 0xA0 is a little brighter than the hint's 0x88.
constexpr Color kCountdownGrey{.b = 0xA0, .g = 0xA0, .r = 0xA0, .a = 0xFF};
constexpr Color kHintGrey{.b = 0x88, .g = 0x88, .r = 0x88, .a = 0xFF};
constexpr Color kBlack{.b = 0x00, .g = 0x00, .r = 0x00, .a = 0xFF};

// Makes an image that takes the size of its picture, so a row can place it by its real width and
// height.
Image* picture(Widget* parent, const char* path) {
    Image* image = image_alloc(parent);
    image_set_source(image, path);
    widget_set_size_content(image_get_base(image));
    return image;
}

// Makes a label that is as large as its text. A null font leaves the label with the font it was
// allocated with, as the account info labels do. A caller that needs a fixed width has to set it
// afterwards, because the content size is set here.
Label* text(Widget* parent, const char* font, Color color, const char* content) {
    Label* label = label_alloc(parent);
    if (font) label_set_font(label, font);
    label_set_text_color(label, color);
    label_set_text(label, content);
    widget_set_size_content(label_get_base(label));
    return label;
}

// Centres its children along the row. The same `cross` value places them across the row and places
// the track itself, so the two cannot differ.
FlexLayout* row(Widget* parent, int32_t gap, FlexLayoutAlign cross) {
    FlexLayout* layout = flex_layout_alloc(parent, FlexLayoutTypeRow);
    flex_layout_set_spacing(layout, gap);
    flex_layout_set_align(layout, FlexLayoutAlignCenter, cross, cross);
    return layout;
}

}  // namespace

// Leaves the view in the state that a null PIN gives: spinner shown, code and countdown hidden.
// The front puts its row straight into `parent`, while the back wraps the row in a column so that
// a hint can stand below it.
LinkPinView link_pin_view_alloc(Widget* parent, GuiDisplayId display) {
    const bool is_front = display == GuiDisplayIdFront;
    Widget* line_parent = parent;
    FlexLayout* column = nullptr;
    if (!is_front) {
        column = flex_layout_alloc(parent, FlexLayoutTypeColumn);
        flex_layout_set_spacing(column, 5);
        flex_layout_set_align(column, FlexLayoutAlignCenter, FlexLayoutAlignCenter,
                              FlexLayoutAlignCenter);
        line_parent = flex_layout_get_base(column);
    }

    // The front has less room, so its gap is 2 instead of 4 and its items are centred across the
    // row. The back lines its items up at the row's end, next to the larger code text.
    FlexLayout* line =
        row(line_parent, is_front ? 2 : 4, is_front ? FlexLayoutAlignCenter : FlexLayoutAlignEnd);
    Widget* base = flex_layout_get_base(line);
    if (!is_front) widget_set_height_content(base);

    Image* lock =
        picture(base, is_front ? "/ext/apps_assets/account_settings/images/lock_front_12x12.image"
                               : "/ext/apps_assets/account_settings/images/lock_back_11x11.image");
    AnimPlayer* spinner = anim_player_alloc(base);
    anim_player_set_source(spinner, settings::kSpinnerFront);
    if (!is_front) {
        // With the back's items aligned to the row's end, these paddings shift the lock and the
        // spinner by different amounts against the code's text. The front centres its items and
        // needs none.
        widget_set_padding(image_get_base(lock), 0, 0, 0, 4);
        widget_set_padding(anim_player_get_base(spinner), 0, 0, 0, 2);
    }
    Label* code = text(base, kBold10, settings::kWhite, "");
    widget_set_visible(label_get_base(code), false);

    Countdown* countdown = countdown_alloc(base);
    countdown_set_text_color(countdown, kCountdownGrey);
    countdown_set_text_font(countdown, is_front ? kSuperscript7 : kRegular7);
    Widget* clock = countdown_get_base(countdown);
    // Its own lines' height: a share of a row that fits its content would be none.
    widget_set_size_content(clock);
    // On the front the countdown leaves the row's flow. It then takes no width from the code, and
    // its place comes from the alignment and offset alone. On the back it stays an ordinary item
    // of the row, after the code.
    if (is_front) {
        widget_set_ignore_layout(clock, true);
        widget_set_align(clock, AlignBottomRight);
        widget_set_pos(clock, 0, kClockDrop);
    }
    widget_set_visible(clock, false);

    // `column` exists on the back alone, so the hint has to stay inside this condition.
    if (!is_front) {
        const daxo::String hint;
        daxo_string_printf(hint, "Enter this code on\n%s", product::kAccountLinkAddress);
        text(flex_layout_get_base(column), kRegular7, kHintGrey, hint.c_str());
    }
    // The null `line` on the back is what keeps link_pin_view_set_state() from calling
    // keep_code_clear() there.
    return {anim_player_get_base(spinner), code, countdown, is_front ? base : nullptr};
}

namespace {

/// The countdown keeps its corner of the matrix. A code that would reach under it, as a long
/// countdown's does, moves left until the owner can read it whole.
void keep_code_clear(const LinkPinView& view) {
    Widget* clock = countdown_get_base(view.countdown);
    // Undoes the shift of an earlier call first. Otherwise the new code would be measured in a row
    // that is already narrowed, and the result would depend on the code before it.
    widget_set_padding(view.line, 0, 0, 0, 0);
    widget_set_pos(clock, 0, kClockDrop);
    // LVGL works out positions lazily. Without this call the coordinates read below could still be
    // those from before the new text and padding.
    lv_obj_update_layout(view.line);
    lv_area_t line, code, corner;
    lv_obj_get_coords(view.line, &line);
    lv_obj_get_coords(label_get_base(view.code), &code);
    lv_obj_get_coords(clock, &corner);
    // LVGL areas include their last pixel, so a code that ends at 49 beside a countdown that
    // starts at 50 is still clear, and the row stays centred.
    if (code.x2 < corner.x1) return;
    // The row is centred left of the countdown, which is put back into its corner.
    const int32_t room = line.x2 - corner.x1 + 2;
    // Example: with line.x2 = 71 and corner.x1 = 50, room is 71 - 50 + 2 = 23. The row's content
    // now ends at 71 - 23 = 48, which leaves column 49 empty between code and countdown. The
    // padding moves the countdown left as well, because it is aligned inside the same row, so an
    // offset of the same 23 takes it back to its corner.
    widget_set_padding(view.line, 0, room, 0, 0);
    widget_set_pos(clock, room, kClockDrop);
}

}  // namespace

// May be called again at any time with a new code: all visible parts are set from the arguments,
// not from what was shown before.
void link_pin_view_set_state(const LinkPinView& view, const char* pin, time_t valid_until) {
    Widget* clock = countdown_get_base(view.countdown);
    widget_set_visible(view.spinner, pin == nullptr);
    widget_set_visible(label_get_base(view.code), pin != nullptr);
    label_set_text(view.code, pin ? pin : "");
    // A code that names no expiry, or one already past, stays without a countdown: counting to
    // zero at once would ask for a new one every second.
    const bool counts_down = pin && valid_until > daxo_hal_rtc_get_timestamp();
    // The comparison is strict. With a code and an expiry 90 seconds ahead the countdown runs;
    // with an expiry equal to the current second it is stopped and hidden.
    if (counts_down) {
        countdown_begin(view.countdown, valid_until, CountdownDirectionTimeLeft,
                        CountdownShowHourWhenNonZero);
    } else {
        countdown_stop(view.countdown);
    }
    widget_set_visible(clock, counts_down);
    // Comes last because it measures the row: the code's text and the countdown must already be
    // set and visible.
    if (view.line && counts_down) keep_code_clear(view);
}

void link_pin_view_set_callback(const LinkPinView& view, CountdownCallback callback,
                                void* context) {
    countdown_set_callback(view.countdown, callback, context);
}

// The front draws straight onto `parent`. The back first adds a white rounded box, which is why
// its icon and text are black there. The email stays empty until account_info_view_set_state()
// fills it.
AccountInfoView account_info_view_alloc(Widget* parent, GuiDisplayId display) {
    const bool is_front = display == GuiDisplayIdFront;
    Widget* box = parent;
    if (!is_front) {
        box = widget_alloc(parent);
        widget_set_size(box, lv_pct(100), LV_SIZE_CONTENT);
        widget_set_margin(box, 2, 2, 2, 0);
        widget_set_padding(box, 5, 5, 5, 5);
        widget_set_background_color(box, settings::kWhite);
        settings::set_radius(box, 5);
    }
    FlexLayout* line = flex_layout_alloc(box, FlexLayoutTypeRow);
    flex_layout_set_spacing(line, is_front ? 2 : 6);
    flex_layout_set_align(line, FlexLayoutAlignStart, FlexLayoutAlignCenter, FlexLayoutAlignCenter);
    Widget* base = flex_layout_get_base(line);
    if (!is_front) widget_set_height_content(base);

    Image* icon = picture(
        base, is_front ? "/ext/apps_assets/account_settings/images/account_front_ok_8x8.image"
                       : "/ext/apps_assets/account_settings/images/account_back_11x11.image");
    if (!is_front) settings::set_image_color(image_get_base(icon), kBlack);

    FlexLayout* column = flex_layout_alloc(base, FlexLayoutTypeColumn);
    flex_layout_set_spacing(column, is_front ? 0 : 2);
    // The column takes the width that the icon and the ">" leave over, which pushes the ">" to the
    // far end of the row.
    flex_layout_set_child_widget_grow(line, flex_layout_get_base(column), 1);
    widget_set_height_content(flex_layout_get_base(column));
    const Color ink = is_front ? settings::kWhite : kBlack;
    text(flex_layout_get_base(column), nullptr, is_front ? settings::kGreen : kBlack, "Connected");
    Label* email = text(flex_layout_get_base(column), nullptr, ink, "");
    // Replaces the content width that text() has set. Bound to the column's width, a long address
    // scrolls in place instead of pushing the ">" out of the row.
    widget_set_width(label_get_base(email), lv_pct(100));
    label_set_long_content_mode(email, LabelLongContentModeScroll);
    text(base, nullptr, ink, ">");
    return {email};
}

void account_info_view_set_state(const AccountInfoView& view, const char* email) {
    label_set_text(view.email, email);
}
