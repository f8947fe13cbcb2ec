// Every view on both displays. The picture is docs/views.png.

#include "applications/services/font_registry/font_registry.h"
#include "applications/services/gui/modules/anim_menu.h"
#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/gui/modules/anim_title_card.h"
#include "applications/services/gui/modules/canvas.h"
#include "applications/services/gui/modules/countdown.h"
#include "applications/services/gui/modules/dialog.h"
#include "applications/services/gui/modules/display_mirror.h"
#include "applications/services/gui/modules/flex_box.h"
#include "applications/services/gui/modules/flex_layout.h"
#include "applications/services/gui/modules/image.h"
#include "applications/services/gui/modules/label.h"
#include "applications/services/gui/modules/menu.h"
#include "applications/services/gui/modules/mirror_card.h"
#include "applications/services/gui/modules/nav_bar.h"
#include "applications/services/gui/modules/overlap_fader.h"
#include "applications/services/gui/modules/progress_bar.h"
#include "applications/services/gui/modules/qr_code.h"
#include "applications/services/gui/modules/smenu/smenu.h"
#include "applications/services/gui/modules/smenu/smenu_item_editable.h"
#include "applications/services/gui/modules/smenu/smenu_item_simple.h"
#include "applications/services/gui/modules/snap_image.h"
#include "applications/services/gui/modules/status_view.h"
#include "applications/services/gui/modules/submenu.h"
#include "applications/services/gui/modules/title_card.h"
#include "applications/services/gui/modules/transition_overlay.h"
#include "applications/services/gui/modules/var_item_list.h"
#include "applications/services/status_bar/indicators.h"
#include "targets/k21/daxo_hal/daxo_hal_rtc.h"
#include "tests/unit/applications/services/gui/samples.h"
#include "tests/unit/harness/screen.h"

namespace {

using namespace test;

constexpr auto kFront = GuiDisplayIdFront;
constexpr auto kBack = GuiDisplayIdBack;

constexpr char kFrontSpinner[] = "/ext/apps_assets/shared/animations/spinner_front_8x8.anim";
constexpr char kBackSpinner[] = "/ext/apps_assets/shared/animations/spinner_back_16x16.anim";

/// Where a tile is built, once for each display.
struct Stage {
    // draw_tile fills these fields by position, so their order matters.
    Screen& screen;
    // Parent of all that a tile builds. The builders keep no handles and free nothing, as clear()
    // deletes the children of this widget.
    Widget* root;
    bool is_front;

    const char* icon() const { return is_front ? kFrontIcon : kBackIcon; }
    const char* spinner() const { return is_front ? kFrontSpinner : kBackSpinner; }

    // Hands the keys straight to the given widget, so a tile gets its own presses whatever else is
    // on either display.
    void press(Widget* widget, std::initializer_list<InputKey> keys) const {
        for (const InputKey key : keys) {
            const InputEvent event{key, InputTypeShort};
            widget_input(widget, &event);
        }
    }
};

// Returns its argument so that it can wrap the call that makes or fetches a widget.
Widget* centred(Widget* widget) {
    widget_set_align(widget, AlignCenter);
    return widget;
}

Widget* add_label(Widget* parent, const char* text) {
    Label* label = label_alloc(parent);
    label_set_text(label, text);
    return label_get_base(label);
}

Widget* add_image(Widget* parent, const char* path) {
    Image* image = image_alloc(parent);
    image_set_source(image, path);
    return image_get_base(image);
}

void canvas(const Stage& stage) {
    // All coordinates are multiples of this, so the back shows the same drawing at twice the size:
    // 120 x 28 against 60 x 14.
    const int32_t unit = stage.is_front ? 1 : 2;
    Canvas* view = canvas_alloc(stage.root, 60 * unit, 14 * unit);
    centred(canvas_get_base(view));
    canvas_draw_begin(view);
    canvas_set_fill_color(view, color_hex_to_rgb(0x2060E0));
    canvas_draw_rect(view, 0, 0, 20 * unit, 14 * unit, true);
    canvas_set_line_color(view, color_hex_to_rgb(0xFFC020));
    // The two lines meet in a peak at the top edge. Their outer ends use the last row and column,
    // hence the "- 1": on the front (24, 13) to (42, 0) to (59, 13).
    canvas_draw_line(view, 24 * unit, 14 * unit - 1, 42 * unit, 0);
    canvas_draw_line(view, 42 * unit, 0, 60 * unit - 1, 14 * unit - 1);
    canvas_draw_end(view);
}

void countdown(const Stage& stage) {
    Countdown* view = countdown_alloc(stage.root);
    centred(countdown_get_base(view));
    countdown_set_text_font(view, stage.is_front ? kFontBold10 : kFontRegular14);
    // 5025 seconds are 1 hour, 23 minutes and 45 seconds, enough to fill the hours, minutes and
    // seconds.
    countdown_begin(view, daxo_hal_rtc_get_timestamp() + 5025, CountdownDirectionTimeLeft,
                    CountdownShowHourAlways);
    // Stopped at once, so that the time does not run on while the tile is drawn.
    countdown_stop(view);
}

// Also serves other tiles as the content that they capture, cover or mirror.
void flex_box(const Stage& stage) {
    FlexBox* box = flex_box_alloc(stage.root);
    flex_box_set_flow(box, FlexBoxFlowRow);
    flex_box_set_align(box, FlexBoxAlignStart, FlexBoxAlignCenter);
    flex_box_set_spacing(box, 3);
    add_image(centred(flex_box_get_base(box)), stage.icon());
    add_label(flex_box_get_base(box), "Side by side");
}

void flex_layout(const Stage& stage) {
    FlexLayout* layout = flex_layout_alloc(stage.root, FlexLayoutTypeRow);
    flex_layout_set_spacing(layout, 2);
    for (const uint8_t grow : {1, 2, 3}) {
        Widget* child = widget_alloc(flex_layout_get_base(layout));
        // The factor brightens the colour along with the share of the row: 0x083020, 0x106040,
        // 0x189060. No channel overflows into the next one up to a factor of 7.
        widget_set_background_color(child, color_hex_to_rgb(0x083020 * grow));
        flex_layout_set_child_widget_grow(layout, child, grow);
    }
}

void image(const Stage& stage) {
    // The position of a centred widget is an offset from the centre, so the two images stand 10
    // pixels to either side.
    widget_set_pos_x(centred(add_image(stage.root, stage.icon())), -10);
    // No file has this path: the tile shows what the view does when its source cannot be loaded.
    widget_set_pos_x(centred(add_image(stage.root, "/ext/missing.image")), 10);
}

void progress_bar(const Stage& stage) {
    ProgressBar* bar = progress_bar_alloc(stage.root);
    widget_set_size(centred(progress_bar_get_base(bar)), lv_pct(84), stage.is_front ? 4 : 6);
    progress_bar_set_value(bar, 65);
}

void qr_code(const Stage& stage) {
    // The code is 58 pixels high, while draw_tile has room for only 16 rows of the front, so that
    // part of the tile stays empty.
    if (stage.is_front) return;
    QRCode* code = qr_code_alloc(stage.root);
    centred(qr_code_get_base(code));
    qr_code_set_size(code, 58);
    qr_code_set_data(code, "https://example.com/zelpora");
}

/// Two columns, as the status bar lays them out: all connected, and all lost.
void status_bar(const Stage& stage) {
    if (stage.is_front) return;
    for (const bool is_up : {true, false}) {
        FlexLayout* layout = flex_layout_alloc(stage.root, FlexLayoutTypeColumn);
        flex_layout_set_spacing(layout, 3);
        Widget* column = flex_layout_get_base(layout);
        widget_set_align(column, AlignRightMid);
        widget_set_width(column, 12);
        widget_set_padding(column, 0, 0, 2, 1);
        // Both columns are aligned to the right edge; the connected one moves 40 pixels left to
        // stand beside the other.
        widget_set_pos(column, is_up ? -40 : 0, 0);

        ble_status_indicator_set_state(
            ble_status_indicator_alloc(column),
            is_up ? BleStatusIndicatorStateConnected : BleStatusIndicatorStateConnectable);
        wifi_status_indicator_set_state(
            wifi_status_indicator_alloc(column),
            is_up ? WifiStatusIndicatorStateConnected : WifiStatusIndicatorStateDisconnected);
        audio_status_indicator_set_volume(audio_status_indicator_alloc(column), is_up ? 0.5f : 0);
        usb_status_indicator_set_connection_state(usb_status_indicator_alloc(column), is_up);
        BatteryStatusIndicator* battery = battery_status_indicator_alloc(column);
        Widget* base = battery_status_indicator_get_base(battery);
        // Taken out of the column's layout, which would otherwise place it after the USB
        // indicator, so that the alignment below can pin it to the bottom.
        widget_set_ignore_layout(base, true);
        widget_set_align(base, AlignBottomMid);
        battery_status_indicator_set_charging_state(battery, is_up);
        battery_status_indicator_set_charge_amount(battery, is_up ? 65 : 8);
        battery_status_indicator_set_error_state(battery, false);
    }
}

void title_card(const Stage& stage) {
    // The displays show two different views here: the animated card on the front and the still one
    // on the back.
    if (stage.is_front) {
        AnimTitleCard* card = anim_title_card_alloc(stage.root);
        anim_title_card_set_icon(card, stage.spinner());
        anim_title_card_set_title(card, "Settings");
        // The icon is an animation file, so a section of it has to be named before it plays.
        anim_title_card_run_icon_anim(card, "default");
        anim_title_card_run_background_anim(card);
    } else {
        TitleCard* card = title_card_alloc(stage.root);
        title_card_set_icon(card, stage.icon());
        title_card_set_title(card, "Settings");
    }
}

void anim_player(const Stage& stage) {
    AnimPlayer* player = anim_player_alloc(stage.root);
    centred(anim_player_get_base(player));
    anim_player_set_source(player, stage.spinner());
}

void anim_menu(const Stage& stage) {
    AnimMenu* menu = anim_menu_alloc(stage.root);
    centred(anim_menu_get_base(menu));
    // The file is one of those that install_sample_animations() writes, so that has to run before
    // this tile. The count matches its three dots.
    anim_menu_set_source(menu, kDotsAnim, 3);
}

void snap_image(const Stage& stage) {
    flex_box(stage);
    // The picture is dropped; the call is made for its effect on the display, between building the
    // box and capturing it.
    stage.screen.look(kFront);
    SnapImage* snap = snap_image_alloc(stage.root);
    // Only the front gets the blur and the dimming. With both at 0 the back shows the plain
    // capture.
    snap_image_set_effect(snap, SnapImageEffectBlur, stage.is_front ? 160 : 0);
    snap_image_set_effect(snap, SnapImageEffectDim, stage.is_front ? 30 : 0);
    snap_image_capture_display(snap);
}

void transition_overlay(const Stage& stage) {
    flex_box(stage);
    stage.screen.look(kFront);
    // Each timing is 700, twice the 350 ms that draw_tile lets pass before its picture, so the
    // tile catches the transition under way.
    const TransitionOverlayPreset preset{.timings = {700, 700},
                                         .effect = TransitionOverlayEffectPress,
                                         .mask = {.color = color_hex_to_rgb(0x1040A0)}};
    TransitionOverlay* overlay = transition_overlay_alloc(stage.root);
    transition_overlay_set_preset(overlay, &preset);
    transition_overlay_show(overlay);
    transition_overlay_start(overlay);
}

void dialog(const Stage& stage) {
    Dialog* view = dialog_alloc(stage.root);
    // The back has no icon, so one tile covers the dialog both with and without it.
    dialog_set_icon(view, stage.is_front ? stage.icon() : nullptr);
    dialog_set_text(view, "Forget?");
    dialog_set_text_sub(view, "Office");
    dialog_set_options(view, "Yes", "No");
}

void long_dialog(const Stage& stage) {
    Dialog* view = dialog_alloc(stage.root);
    dialog_set_text(view, "Erase all apps and settings from this device?");
    dialog_set_options(view, "Erase", "Keep");
    // The back keeps the default option colours, for comparison.
    if (stage.is_front)
        dialog_set_option_colors(view, color_hex_to_rgb(0xFF3030), color_hex_to_rgb(0x20E060));
    dialog_select_option(view, 1);
}

void display_mirror(const Stage& stage) {
    // The front needs content of its own, or the mirror on the back would have nothing to show.
    if (stage.is_front) return flex_box(stage);
    display_mirror_alloc(stage.root);
}

void mirror_card(const Stage& stage) {
    // As in display_mirror, the box on the front is what the card on the back mirrors.
    if (stage.is_front) return flex_box(stage);
    MirrorCard* card = mirror_card_alloc(stage.root);
    mirror_card_set_header_text(card, "ACTIVE");
    mirror_card_set_footer_primary_text(card, "24:59");
    mirror_card_set_footer_secondary_text(card, "LEFT");
}

void nav_bar(const Stage& stage) {
    NavBar* bar = nav_bar_alloc(stage.root);
    centred(nav_bar_get_base(bar));
    nav_bar_set_header_image(bar, stage.is_front ? nullptr : stage.icon());
    // Pushed from the outermost place inwards, so the bar has a path of three levels to fit in.
    for (const char* name : {"Settings", "Wi-Fi", "Networks"}) nav_bar_push_location(bar, name);
}

void overlap_fader(const Stage& stage) {
    // A coloured ground behind the black target makes the extent of the faders visible.
    widget_set_background_color(widget_alloc(stage.root), color_hex_to_rgb(0x20C080));
    Widget* target = centred(add_label(stage.root, " Target "));
    widget_set_background_color(target, color_hex_to_rgb(0x000000));
    for (const OverlapFaderSide side : {OverlapFaderSideLeft, OverlapFaderSideRight}) {
        OverlapFader* fader = overlap_fader_alloc(stage.root);
        widget_set_size(overlap_fader_get_base(fader), 16, stage.is_front ? 9 : 13);
        // The faders are made after the target, which puts them above it, and each is then moved
        // to one of its ends.
        overlap_fader_align_to(fader, target, side);
    }
}

// A tile's builder receives nothing but the stage, so the variant is a template argument: each
// value gives kTiles a function of its own to point to. The menus and lists below do the same.
template <bool kBusy>
void status_view(const Stage& stage) {
    StatusView* view = status_view_alloc(stage.root);
    // The last argument says whether the path is an animation, so it has to change together with
    // the path.
    status_view_set_icon(view, kBusy ? stage.spinner() : stage.icon(), kBusy);
    status_view_set_primary_text(view, kBusy ? "Connecting" : "No update is available");
    status_view_set_auxiliary_text(view, kBusy ? "Workshop" : nullptr);
}

template <int kSelected>
void menu(const Stage& stage) {
    Menu* view = menu_alloc(stage.root);
    widget_set_scrollbar_enabled(menu_get_base(view), true);
    for (const char* name : {"Sound", "Wi-Fi", "Display", "Time", "Update", "About"}) {
        menu_add_item(view, name, "On", stage.icon(), 0, nullptr, nullptr);
    }
    // Counted from 0, so 4 is "Update", far enough down the six items to make the list scroll.
    menu_set_selected_item_index(view, kSelected);
}

void submenu(const Stage& stage) {
    Submenu* view = submenu_alloc(stage.root);
    widget_set_scrollbar_enabled(submenu_get_base(view), true);
    // The long name is there to show how an item treats text wider than its row.
    for (const char* name : {"Lobby", "Workshop", "A network with a long name", "Guest", "Lab"}) {
        // The second text is given on the back only; the front shows the names alone.
        submenu_add_item(view, name, stage.is_front ? nullptr : "WPA2", 0, nullptr, nullptr);
    }
    stage.press(submenu_get_base(view), {InputKeyUp});
}

template <bool kEditing>
void var_item_list(const Stage& stage) {
    const char* modes[] = {"Intervals"};
    VarItemList* view = var_item_list_alloc(stage.root);
    var_item_list_add_selector(view, "Mode", nullptr, modes, 1, nullptr, nullptr);
    // The value has to suit the range given beside it: 25 lies within 5 to 90 and is a multiple of
    // the step 5.
    var_item_set_value(var_item_list_add_timebox(view, "Work", 5, 90, 5, nullptr, nullptr), 25);
    var_item_list_add_spinbox(view, "Cycles", nullptr, 2, 9, 1, nullptr, nullptr);
    var_item_list_add_switch(view, "Start the next one at once", nullptr, nullptr);
    stage.press(var_item_list_get_base(view), {InputKeyUp});
    // Ok comes after the Up above, so it acts on the item that the Up led to.
    if (kEditing) stage.press(var_item_list_get_base(view), {InputKeyOk});
}

template <bool kEditing>
void settings_menu(const Stage& stage) {
    const char* units[] = {"Degrees Fahrenheit"};
    Widget* list = smenu_get_base(smenu_alloc(stage.root, stage.is_front));
    smenu_item_editable_set_primary_text(smenu_item_editable_switch_alloc(list), "Sound");
    SMenuItemSimple* city = smenu_item_simple_alloc(list);
    smenu_item_simple_set_primary_text(city, "City");
    smenu_item_simple_set_auxiliary_text(city, "Oslo");
    smenu_item_editable_set_primary_text(smenu_item_editable_spinbox_alloc(list, "s", 5, 60, 5),
                                         "Every");
    smenu_item_editable_set_primary_text(smenu_item_editable_selector_alloc(list, units, 1),
                                         "Unit");
    stage.press(list, {InputKeyUp});
    // Together with the press above this makes two Ups before the Ok, so the item edited is one
    // step beyond the one selected in the plain tile.
    if (kEditing) stage.press(list, {InputKeyUp, InputKeyOk});
}

// The order here is the order on the sheet, row by row. A new view needs only a line here, and the
// number of rows follows from the size of the table.
constexpr std::pair<const char*, void (*)(const Stage&)> kTiles[] = {
    {"Label", [](const Stage& stage) { centred(add_label(stage.root, "Hello, desk")); }},
    {"Countdown", countdown},
    {"Image, missing image", image},
    {"Canvas", canvas},
    {"ProgressBar", progress_bar},
    {"FlexBox", flex_box},
    {"FlexLayout", flex_layout},
    {"QRCode (back only)", qr_code},
    {"AnimTitleCard, TitleCard", title_card},
    {"AnimPlayer", anim_player},
    {"AnimMenu", anim_menu},
    {"SnapImage", snap_image},
    {"TransitionOverlay", transition_overlay},
    {"OverlapFader", overlap_fader},
    {"NavBar", nav_bar},
    {"DisplayMirror", display_mirror},
    {"MirrorCard", mirror_card},
    {"StatusView", status_view<false>},
    {"StatusView, animated", status_view<true>},
    {"Dialog", dialog},
    {"Dialog, long text", long_dialog},
    {"Menu", menu<0>},
    {"Menu, scrolled", menu<4>},
    {"Submenu", submenu},
    {"VarItemList", var_item_list<false>},
    {"VarItemList, editing", var_item_list<true>},
    {"SMenu", settings_menu<false>},
    {"SMenu, editing", settings_menu<true>},
    {"Status bar (back only)", status_bar},
};

void clear(Screen& screen) {
    // Deleting the children is all the cleanup a tile gets, so a view must release its memory when
    // its widget is deleted. The test below measures just that.
    for (const GuiDisplayId display : kGuiDisplays) lv_obj_clean(screen.root(display));
}

/// The caption, the front at four times its size and the back at twice.
Picture draw_tile(Screen& screen, const char* caption, void (*build)(const Stage&)) {
    constexpr int kWidth = 320, kGap = 6, kCaption = 26;
    // From top to bottom: the caption, 64 rows for the front (16 at four times), the gap and 160
    // for the back (80 at twice). That makes 256, and the width of 320 is the back's 160 at twice.
    Picture tile(kWidth, kCaption + 64 + kGap + 160, 0x30343C);

    // The caption is drawn as a label on the back display and copied from there, so the tile needs
    // no text drawing of its own.
    add_label(screen.back(), caption);
    const Picture text = screen.look(kBack);
    for (int y = 0; y < kCaption / 2; ++y) {
        for (int x = 0; x < text.width(); ++x) {
            // Black pixels are skipped to keep the tile's background, and all others become one
            // flat colour. Pixel (5, 3) fills the 2 x 2 block at (10, 6).
            if (text.at(x, y)) tile.paste(Picture(1, 1, 0xC8D0E0), 2 * x, 2 * y, 2);
        }
    }
    // Without this the caption would still stand behind the view on the back.
    clear(screen);

    // Both displays are built before any time passes, since some views on the back show what is on
    // the front.
    for (const GuiDisplayId display : kGuiDisplays)
        build({screen, screen.root(display), display == kFront});
    // Gives animations time to get going; both pictures are taken only after it.
    screen.run(350ms);
    tile.paste(screen.look(kFront), 16, kCaption, 4);
    tile.paste(screen.look(kBack), 0, kCaption + 64 + kGap, 2);
    clear(screen);
    return tile;
}

TEST(ViewSheet, DrawsEveryViewAndGetsItsMemoryBack) {
    // The pitches exceed the tile's 320 x 256, which leaves 16 pixels between columns and 14
    // between rows.
    constexpr int kColumns = 4, kPitchX = 336, kPitchY = 270, kMargin = 16;
    Screen screen;
    install_sample_animations();

    // Rounds up, so a last row that is not full still gets its space: 29 tiles give (29 + 3) / 4 =
    // 8 rows.
    const int rows = (std::size(kTiles) + kColumns - 1) / kColumns;
    Picture sheet(kColumns * kPitchX + kMargin, rows * kPitchY + kMargin, 0x30343C);
    for (int i = 0; const auto& [caption, build] : kTiles) {
        // Memory that stays in use after a first drawing, such as loaded fonts and images, must
        // not count as lost. The heap is therefore measured after this one, and only the second
        // drawing is checked.
        draw_tile(screen, caption, build);  // Fills the caches.
        const size_t free_heap = memmgr_get_free_heap();
        // Tile 5 goes to column 1, row 1, with its corner at (16 + 336, 16 + 270) = (352, 286).
        sheet.paste(draw_tile(screen, caption, build), kMargin + i % kColumns * kPitchX,
                    kMargin + i / kColumns * kPitchY);
        // By now draw_tile has cleared both displays, so a view that keeps more than 64 bytes
        // fails under its own caption.
        EXPECT_NEAR(memmgr_get_free_heap(), free_heap, 64) << caption;
        ++i;
    }
    // The sheet is written only if the variable names a file; otherwise the test checks the memory
    // and leaves no picture.
    if (const char* path = getenv("ZELPORA_VIEW_SHEET")) sheet.save_png(path);
}

}  // namespace
