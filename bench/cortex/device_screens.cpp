// The device's own screens on the GUI's themed displays: each as the first frame of a new screen,
// built, rendered and sent, and as the dearest of its steady frames. Each bench runs on a thread
// with the GUI's stack, as the screens' code runs on the GUI's thread or under its lock.
//
// The settings menu is the app's own frame and list, on the rows that the settings apps describe on
// a new device. The other apps make their screens from services that the bench image lacks, so the
// benches make those from the same modules with the same calls and the values that a new device
// shows.
#include <algorithm>

#include "applications/main/settings_menu/menu_list.h"
#include "applications/main/vesk/scenes/timer_view.h"
#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/gui/modules/dialog.h"
#include "applications/services/gui/modules/flex_box.h"
#include "applications/services/gui/modules/flex_layout.h"
#include "applications/services/gui/modules/label.h"
#include "applications/services/gui/modules/menu.h"
#include "applications/services/gui/modules/nav_bar.h"
#include "applications/services/gui/modules/transition_overlay.h"
#include "bench/cortex/count.h"
#include "bench/cortex/gui_displays.h"
#include "bench/cortex/memory_drive.h"

namespace {

constexpr const char* kDisplayNames[GuiDisplayIdMax] = {"front", "back"};

/// "settings menu, back: first frame", for one display's half of a screen.
const char* figure_name(const char* screen, GuiDisplayId display, const char* what) {
    static char name[96];
    snprintf(name, sizeof(name), "%s, %s: %s", screen, kDisplayNames[display], what);
    return name;
}

/// Meters `build` with the frame that first shows it, and returns what it built.
template <typename Build>
auto first_frame(bench::GuiDisplays& gui, const char* figure, Build&& build) {
    bench::Meter meter;
    meter.start();
    auto built = build();
    gui.frame();
    meter.stop();
    bench::report(figure, meter.instructions());
    return built;
}

/// The dearest of `count` frames, each with what `step` changes before it.
template <typename Step>
void dearest_frame(const char* figure, double at_most, int count, Step&& step) {
    uint64_t most = 0;
    for (int i = 0; i < count; ++i) {
        bench::Meter meter;
        meter.start();
        step(i);
        meter.stop();
        most = std::max(most, meter.instructions());
    }
    bench::report(figure, most, at_most);
}

constexpr char kSettingsHeader[] = "/ext/apps_assets/settings/images/settings_back_12x12.image";
constexpr char kLauncherHeader[] = "/ext/apps_assets/shared/images/apps_menu_back_12x12.image";

/// How the settings apps and the launcher set their navigation bars.
enum class Bar { Settings, Launcher };

/// What a settings app or the launcher frames its screens in: a window on the front; on the back a
/// column of the navigation bar over a window (settings::Shell, the launcher's windows).
struct Frame {
    Frame(bench::GuiDisplays& gui, GuiDisplayId display, Bar bar = Bar::Settings,
          const char* header_text = nullptr) {
        if (display == GuiDisplayIdFront) {
            window = widget_alloc(gui.root(display));
            return;
        }
        column = flex_layout_alloc(gui.root(display), FlexLayoutTypeColumn);
        nav_bar = nav_bar_alloc(flex_layout_get_base(column));
        Widget* base = nav_bar_get_base(nav_bar);
        if (bar == Bar::Settings) {
            nav_bar_set_header_image(nav_bar, kSettingsHeader);
            widget_set_height(base, 16);
            widget_set_padding(base, 1, 0, 0, 2);
        } else {
            nav_bar_set_header_image(nav_bar, kLauncherHeader);
            widget_set_height(base, 14);
            widget_set_margin(base, 1, 0, 0, 2);
            flex_layout_set_child_widget_grow(column, base, 0);
        }
        if (header_text) nav_bar_set_header_text(nav_bar, header_text);
        window = widget_alloc(flex_layout_get_base(column));
        flex_layout_set_child_widget_grow(column, window, 1);
    }

    ~Frame() {
        if (column) {
            flex_layout_free(column);
        } else {
            widget_free(window);
        }
    }

    Widget* window = nullptr;
    FlexLayout* column = nullptr;
    NavBar* nav_bar = nullptr;
};

#define SETTINGS_ROW(title, extra, front, back, index) \
    { title, title, extra, "/ext/apps_assets/" front, "/ext/apps_assets/" back, index }

/// The settings apps' rows as they describe themselves on a new device.
constexpr settings_menu::Row kSettingsRows[] = {
    SETTINGS_ROW("Bluetooth", "", "ble_settings/images/ble_front_gray_8x8.image",
                 "ble_settings/images/ble_back_11x11.image", 0),
    SETTINGS_ROW("Wi-Fi", "", "wifi_settings/images/wifi_front_gray_8x8.image",
                 "wifi_settings/images/wifi_back_11x11.image", 1),
    SETTINGS_ROW("Smart home", "", "matter_settings/images/house_front_8x8.image",
                 "matter_settings/images/house_back_11x11.image", 2),
    SETTINGS_ROW("Account", "", "account_settings/images/account_front_gray_8x8.image",
                 "account_settings/images/account_back_11x11.image", 3),
    SETTINGS_ROW("Sound", "100%", "sound_settings/images/speaker_front_8x8.image",
                 "sound_settings/images/speaker_back_100_11x11.image", 4),
    SETTINGS_ROW("Brightness", "Auto", "brightness_settings/images/sun_front_8x8.image",
                 "brightness_settings/images/sun_back_11x11.image", 5),
    SETTINGS_ROW("Time", "", "time_settings/images/clock_front_8x8.image",
                 "time_settings/images/clock_back_11x11.image", 6),
    SETTINGS_ROW("Firmware", "", "firmware_settings/images/microchip_front_8x8.image",
                 "firmware_settings/images/microchip_back_11x11.image", 7),
    SETTINGS_ROW("System", "", "system_settings/images/system_settings_front_8x8.image",
                 "system_settings/images/system_settings_back_11x11.image", 8),
    SETTINGS_ROW("About device", "", "shared/images/info_front_8x8.image",
                 "shared/images/info_back_11x11.image", 9),
};

#undef SETTINGS_ROW

constexpr int kRowMoves = 6;
constexpr int kSteadyFrames = 16;

}  // namespace

BENCH_CASE_ON(SettingsMenu, bench::kGuiStack, bench::kGuiThread) {
    bench::GuiDisplays gui;
    gui.settle();
    // Each is the budget of that display's full redraw of a hand-built screen, which a row move is
    // now: a front screen's 150,000 instructions, the OLED menu's 400,000.
    constexpr double kRowMoveAtMost[GuiDisplayIdMax] = {150'000, 400'000};
    const gui::SceneAppLayout layout = settings::scene_app_layout(settings_menu::layout({}));
    for (const GuiDisplayId display : kGuiDisplays) {
        // The app's windows stand from its start, under the title card that the list replaces.
        const gui::SceneWindows windows = gui::scene_windows_alloc(
            layout, gui.root(GuiDisplayIdFront), gui.root(GuiDisplayIdBack));
        gui.settle();
        Menu* menu = first_frame(gui, figure_name("settings menu", display, "first frame"), [&] {
            Menu* made = settings_menu::list_alloc(windows.windows[display], display, kSettingsRows,
                                                   0, nullptr, nullptr);
            if (display == GuiDisplayIdBack) {
                widget_set_visible(nav_bar_get_base(windows.nav_bar), true);
            }
            return made;
        });
        bench::report_frame("settings menu", kDisplayNames[display], gui.shown(display));
        gui.settle();
        // Each move is the key's frame and those of the scroll that it starts, the dearest counted.
        dearest_frame(figure_name("settings menu", display, "a row move"), kRowMoveAtMost[display],
                      kRowMoves, [&](int) { gui.press(InputKeyUp); });
        if (menu_get_selected_item_index(menu) != kRowMoves) {
            bench::fail("the settings menu did not move its rows");
        }
        gui.settle();
        bench::report_frame("settings menu, six rows on", kDisplayNames[display],
                            gui.shown(display));
        menu_free(menu);
        gui::scene_windows_free(windows);
        gui.settle();
    }
}

BENCH_CASE_ON(FocusCounting, bench::kGuiStack, bench::kGuiThread) {
    bench::StorageRecord storage;
    bench::GuiDisplays gui;
    // The app's front window, under the overlay of its transitions, which has gone once the phase
    // shows.
    Frame front{gui, GuiDisplayIdFront};
    TransitionOverlay* overlay = transition_overlay_alloc(gui.root(GuiDisplayIdFront));
    transition_overlay_set_pressed_widget(overlay, front.window);
    gui.settle();
    constexpr uint32_t kLeft = 19 * 60 + 54;
    // As the timer scene builds its screen, and draws a work phase of the default theme once the
    // timer tells of it and of its first tick.
    const vesk::TimerView counting =
        first_frame(gui, "focus timer counting, front: first frame", [&] {
            const vesk::TimerView made = vesk::timer_view_alloc(front.window);
            timer_indicator_set_preset(
                made.indicator, &vesk_timer_indicator_presets[VeskTimerIndicatorTypeWork], nullptr);
            timer_indicator_set_progress(made.indicator, 0);
            vesk::timer_view_draw_label(made, VeskTimerLabelTypeWork, false);
            vesk::timer_view_show_time(made, 0.1f, kLeft);
            return made;
        });
    // A second goes by in some 62 frames: each frame plays the particles on, one shows a new time.
    dearest_frame("graphics: focus timer counting, rendered and encoded", 150'000, kSteadyFrames,
                  [&](int frame) {
                      if (frame == kSteadyFrames / 2) {
                          vesk::timer_view_show_time(counting, 0.11f, kLeft - 1);
                      }
                      gui.frame();
                  });
    const auto lit_between = [](const uint8_t* frame, size_t from_x, size_t to_x) {
        for (size_t i = 0; i < kFrontDisplayFrameSize; ++i) {
            const size_t x = i / 3 % kFrontDisplayWidth;
            if (x >= from_x && x < to_x && frame[i] != 0) return true;
        }
        return false;
    };
    const uint8_t* shown =
        lv_display_get_buf_active(lv_obj_get_display(gui.root(GuiDisplayIdFront)))->data;
    if (!lit_between(shown, 0, 30) || !lit_between(shown, 42, kFrontDisplayWidth)) {
        bench::fail("the counting screen lacks its indicator or its time");
    }
    bench::report_frame("focus timer counting", "front", gui.shown(GuiDisplayIdFront));
    pause_overlay_free(counting.pause_overlay);
    timer_label_free(counting.label);
    timer_indicator_free(counting.indicator);
    transition_overlay_free(overlay);
}

BENCH_CASE_ON(LauncherLoading, bench::kGuiStack, bench::kGuiThread) {
    bench::StorageRecord storage;
    bench::GuiDisplays gui;
    gui.settle();
    struct Loading {
        Frame frame;
        FlexBox* flex;
        AnimPlayer* spinner;
        Label* label;
    };
    // As the launcher's run scene shows while a script app loads: a spinner beside its label on
    // the front, above it on the back.
    struct Layout {
        FlexBoxFlow flow;
        int32_t spacing;
        Align align;
        const char* spinner;
    };
    constexpr Layout kLayouts[GuiDisplayIdMax] = {
        {FlexBoxFlowRow, 2, AlignLeftMid,
         "/ext/apps_assets/shared/animations/spinner_front_8x8.anim"},
        {FlexBoxFlowColumn, 9, AlignCenter,
         "/ext/apps_assets/shared/animations/spinner_back_16x16.anim"},
    };
    for (const GuiDisplayId display : kGuiDisplays) {
        const Layout& layout = kLayouts[display];
        Loading* loading =
            first_frame(gui, figure_name("launcher loading", display, "first frame"), [&] {
                auto* made = new Loading{{gui, display, Bar::Launcher}, {}, {}, {}};
                made->flex = flex_box_alloc(made->frame.window);
                flex_box_set_flow(made->flex, layout.flow);
                flex_box_set_align(made->flex, FlexBoxAlignCenter, FlexBoxAlignCenter);
                flex_box_set_spacing(made->flex, layout.spacing);
                widget_set_align(flex_box_get_base(made->flex), layout.align);
                made->spinner = anim_player_alloc(flex_box_get_base(made->flex));
                anim_player_set_source(made->spinner, layout.spinner);
                anim_player_start(made->spinner);
                made->label = label_alloc(flex_box_get_base(made->flex));
                label_set_text(made->label, "Loading...");
                return made;
            });
        dearest_frame(figure_name("launcher loading", display, "a frame of the spinner"),
                      bench::kNoBudget, kSteadyFrames, [&](int) { gui.frame(); });
        anim_player_free(loading->spinner);
        label_free(loading->label);
        flex_box_free(loading->flex);
        delete loading;
        gui.settle();
    }
}

BENCH_CASE_ON(LauncherDialog, bench::kGuiStack, bench::kGuiThread) {
    bench::GuiDisplays gui;
    gui.settle();
    constexpr Color kStartColor{0x5E, 0xC5, 0x22, 0xFF};
    constexpr Color kSetupColor{0x16, 0x6D, 0xFF, 0xFF};
    // The launcher's Start or Setup: a dialog on the front, a menu of the two on the back.
    struct Choice {
        Frame front;
        Frame back;
        Dialog* dialog;
        Menu* menu;
    };
    Choice* choice = first_frame(gui, "launcher dialog, both: first frame", [&] {
        auto* made =
            new Choice{{gui, GuiDisplayIdFront}, {gui, GuiDisplayIdBack, Bar::Launcher}, {}, {}};
        nav_bar_push_location(made->back.nav_bar, "Weather");
        made->dialog = dialog_alloc(made->front.window);
        dialog_set_icon(made->dialog, "/ext/apps_assets/shared/images/info_front_8x8.image");
        dialog_set_text(made->dialog, "Weather");
        dialog_set_options(made->dialog, "Start", "Setup");
        dialog_set_option_colors(made->dialog, kStartColor, kSetupColor);
        made->menu = menu_alloc(made->back.window);
        menu_add_item(made->menu, "Start", nullptr,
                      "/ext/apps_assets/shared/images/start_11x11.image", 0, nullptr, nullptr);
        menu_add_item(made->menu, "Setup", nullptr,
                      "/ext/apps_assets/shared/images/setup_11x11.image", 1, nullptr, nullptr);
        return made;
    });
    gui.settle();
    // Up and Down in turn: the dialog's focus and the menu's row move together.
    dearest_frame("launcher dialog, both: an option move", bench::kNoBudget, kRowMoves,
                  [&](int move) { gui.press(move % 2 ? InputKeyDown : InputKeyUp); });
    dialog_free(choice->dialog);
    menu_free(choice->menu);
    delete choice;
}
