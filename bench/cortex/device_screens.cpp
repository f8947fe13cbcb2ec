// The device's own screens on the GUI's themed displays: each as the first frame of a new screen,
// built, rendered and sent, and as the dearest of its steady frames. Each bench runs on a thread
// with the GUI's stack, as the screens' code runs on the GUI's thread or under its lock.
//
// Each screen is made by its app's own code, in the windows that the app's frame makes, with the
// values that a new device shows where the app would ask a service that the bench image lacks: the
// settings apps' rows, the timer's phase and ticks, the script app's name and icon.
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "applications/main/settings_menu/menu_list.h"
#include "applications/main/vesk/scenes/timer_view.h"
#include "applications/services/gui/modules/nav_bar.h"
#include "applications/services/gui/modules/transition_overlay.h"
#include "applications/system/js_app_launcher/views.h"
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

/// Rows whose texts are copies on the heap.
struct HeapRows {
    explicit HeapRows(std::span<const settings_menu::Row> from) {
        texts.reserve(from.size() * kTexts);
        for (const settings_menu::Row& row : from) {
            for (const char* text :
                 {row.front_title, row.back_title, row.extra, row.front_icon, row.back_icon}) {
                texts.emplace_back(text);
            }
        }
        for (size_t i = 0; i < from.size(); ++i) {
            const std::string* text = &texts[i * kTexts];
            rows.push_back({text[0].c_str(), text[1].c_str(), text[2].c_str(), text[3].c_str(),
                            text[4].c_str(), from[i].index});
        }
    }

    static constexpr size_t kTexts = 5;
    std::vector<std::string> texts;
    std::vector<settings_menu::Row> rows;
};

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
    // The app reads the rows from the descriptors that the settings apps fill, on the heap; so
    // does the bench, so that where its own constants lie moves no copy's path.
    HeapRows rows(kSettingsRows);
    for (const GuiDisplayId display : kGuiDisplays) {
        // The app's windows stand from its start, under the title card that the list replaces.
        const gui::SceneWindows windows = gui::scene_windows_alloc(
            layout, gui.root(GuiDisplayIdFront), gui.root(GuiDisplayIdBack));
        gui.settle();
        Menu* menu = first_frame(gui, figure_name("settings menu", display, "first frame"), [&] {
            Menu* made = settings_menu::list_alloc(windows.windows[display], display, rows.rows, 0,
                                                   nullptr, nullptr);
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
    Widget* window = widget_alloc(gui.root(GuiDisplayIdFront));
    TransitionOverlay* overlay = transition_overlay_alloc(gui.root(GuiDisplayIdFront));
    transition_overlay_set_pressed_widget(overlay, window);
    gui.settle();
    constexpr uint32_t kLeft = 19 * 60 + 54;
    // As the timer scene builds its screen, and draws a work phase of the default theme once the
    // timer tells of it and of its first tick.
    const vesk::TimerView counting =
        first_frame(gui, "focus timer counting, front: first frame", [&] {
            const vesk::TimerView made = vesk::timer_view_alloc(window);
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
    widget_free(window);
}

namespace {

/// The launcher's frame, with a script app's name in its navigation bar.
gui::SceneAppLayout launcher_layout() {
    return {.nav_bar = js_app_launcher::nav_bar_look("Weather")};
}

}  // namespace

BENCH_CASE_ON(LauncherLoading, bench::kGuiStack, bench::kGuiThread) {
    bench::StorageRecord storage;
    bench::GuiDisplays gui;
    gui.settle();
    // As the launcher's run scene shows while a script app loads, in the launcher's windows.
    for (const GuiDisplayId display : kGuiDisplays) {
        const gui::SceneWindows windows = gui::scene_windows_alloc(
            launcher_layout(), gui.root(GuiDisplayIdFront), gui.root(GuiDisplayIdBack));
        gui.settle();
        js_app_launcher::Loading loading = first_frame(
            gui, figure_name("launcher loading", display, "first frame"),
            [&] { return js_app_launcher::loading_alloc(windows.windows[display], display); });
        dearest_frame(figure_name("launcher loading", display, "a frame of the spinner"),
                      bench::kNoBudget, kSteadyFrames, [&](int) { gui.frame(); });
        bench::report_frame("launcher loading", kDisplayNames[display], gui.shown(display));
        js_app_launcher::loading_free(loading);
        gui::scene_windows_free(windows);
        gui.settle();
    }
}

BENCH_CASE_ON(LauncherDialog, bench::kGuiStack, bench::kGuiThread) {
    bench::GuiDisplays gui;
    gui.settle();
    // The launcher's first screen, its Start or Setup: the launcher's windows, then a dialog on the
    // front and a menu of the two on the back, in one pass.
    struct Shown {
        gui::SceneWindows windows;
        js_app_launcher::Choice choice;
    };
    const Shown shown = first_frame(gui, "launcher dialog, both: first frame", [&] {
        const gui::SceneWindows windows = gui::scene_windows_alloc(
            launcher_layout(), gui.root(GuiDisplayIdFront), gui.root(GuiDisplayIdBack));
        return Shown{windows,
                     js_app_launcher::choice_alloc(
                         windows.windows[GuiDisplayIdFront], windows.windows[GuiDisplayIdBack],
                         "/ext/apps_assets/shared/images/info_front_8x8.image", "Weather", nullptr,
                         nullptr)};
    });
    gui.settle();
    for (const GuiDisplayId display : kGuiDisplays) {
        bench::report_frame("launcher dialog", kDisplayNames[display], gui.shown(display));
    }
    // Up and Down in turn: the dialog's focus and the menu's row move together.
    dearest_frame("launcher dialog, both: an option move", bench::kNoBudget, kRowMoves,
                  [&](int move) { gui.press(move % 2 ? InputKeyDown : InputKeyUp); });
    js_app_launcher::choice_free(shown.choice);
    gui::scene_windows_free(shown.windows);
}
