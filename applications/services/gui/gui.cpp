#include "applications/services/gui/gui.h"

#include <algorithm>
#include <cstring>

#include "applications/services/back_display/back_display.h"
#include "applications/services/front_display/front_display.h"
#include "applications/services/gui/debug_overlay.h"
#include "applications/services/gui/display.h"
#include "applications/services/gui/layer.h"
#include "applications/services/input/input.h"
#include "applications/services/power/power.h"
#include "applications/services/sysctl/sysctl.h"
#include "lib/builtin_assets/builtin_assets.h"
#include "lib/daxo/daxo.h"
#include "lib/graphics/extensions.h"
#include "lib/lvgl_addons/storage_driver.h"
#include "ports/cpu.h"

namespace {

constexpr char kTag[] = "Gui";
constexpr uint32_t kTickMs = 8;
/// What the threads below the GUI's get at least after a run that took longer than a tick.
constexpr uint32_t kRestMs = 1;
constexpr uint32_t kInputQueueSize = 16;

enum UiDebugMode { UiDebugModeMainLayer = 1, UiDebugModeAllLayers = 2 };

constexpr DaxoLogLevel to_log_level(lv_log_level_t level) {
    switch (level) {
    case LV_LOG_LEVEL_INFO: return DaxoLogLevelInfo;
    case LV_LOG_LEVEL_WARN: return DaxoLogLevelWarn;
    case LV_LOG_LEVEL_ERROR: return DaxoLogLevelError;
    default: return DaxoLogLevelDebug;
    }
}

void log_line(lv_log_level_t level, const char* line) {
    const int without_newline = int(strlen(line)) - 1;
    daxo_log_print_format(to_log_level(level), kTag, "%.*s", without_newline, line);
}

/// Starts the graphics library, for the members that come after it.
struct Library {
    Library() {
        lv_init();
        lv_storage_driver_init();
        lv_tick_set_cb(daxo_get_tick);
        lv_delay_set_cb(daxo_delay_ms);
        lv_log_register_print_cb(log_line);
        lv_assert_set_handler([] { daxo_crash("LVGL Assert"); });
        lv_mem_set_can_allocate_cb(memmgr_can_allocate);
        lv_font_set_default(&lv_font_vesk_regular_5);
    }
};

}  // namespace

struct Gui {
    Gui() {
        for (size_t layer = 0; layer < GuiLayerIdMax; ++layer) {
            for (const GuiDisplayId display : kGuiDisplays) {
                layers_[layer].roots[display] = displays_[display].make_root(GuiLayerId(layer));
            }
        }
        add_debug_overlays(sysctl_get_ui_debug_mode());
        start_tick();
    }

    void run() { loop_.run(); }

    GuiLayer& layer(GuiLayerId id) { return layers_[id]; }
    const GuiDisplay& display(GuiDisplayId id) const { return displays_[id]; }

private:
    void add_debug_overlays(int mode) {
        for (const GuiLayer& each : layers_) {
            const bool is_main = &each == &layers_[GuiLayerIdMain];
            if (mode == UiDebugModeAllLayers || (mode == UiDebugModeMainLayer && is_main)) {
                debug_overlay_add(each.roots[GuiDisplayIdBack]);
                debug_overlay_add(each.roots[GuiDisplayIdFront]);
            }
        }
    }

    void show_front(const uint8_t* frame) { front_display_draw(front_display_, frame); }
    void show_back(const uint8_t* frame) { back_display_draw(back_display_, frame); }

    // On the tick, and when one of the library's timers falls due between two ticks: a timer counts
    // its next period from when it ran, so a period that is no multiple of the tick would otherwise
    // wait for the tick after it, and 50 ms frames come every 56. A timer that is due at once, as
    // one of period 0 always is, waits for the tick, or the thread would never rest. Nor would it
    // after a run that took longer than a tick, as the loop's tick catches up on those it missed:
    // the frames would follow each other, and the threads below this one, among them all that wait
    // for the UI lock, would never run. So after such a run the tick starts again from its end,
    // and the next run waits at least `kRestMs`.
    void run_timers() {
        const uint32_t started = daxo_get_tick();
        lv_timer_periodic_handler();
        uint32_t wait = lv_timer_get_time_until_due();
        if (daxo_get_tick() - started >= kTickMs) {
            start_tick();
            wait = std::max(wait, kRestMs);
        }
        if (wait > 0 && wait < kTickMs) between_ticks_.start(daxo::Milliseconds{wait});
    }

    /// From now, a tick every `kTickMs`.
    void start_tick() {
        daxo_event_loop_tick_set(loop_, kTickMs, daxo::thunk<&Gui::run_timers>, this);
    }

    /// On the input service's thread, which is meant to wait here: a key must not be lost.
    void queue_key(const InputEvent& event) { daxo_check(keys_.put(event)); }

    void on_keys(const InputEvent& first) {
        cpu_mark_work("gui: keys");
        const GuiLock lock{this};
        dispatch(first);
        while (const auto next = keys_.take(0ms)) dispatch(*next);
    }

    void dispatch(const InputEvent& event) {
        for (GuiLayer& each : layers_) {
            if (each.offer(event)) return;
        }
    }

    daxo::Record<Power> power_{RECORD_POWER};  // Only to start after it.
    daxo::EventLoop loop_;
    daxo::LoopQueue<InputEvent> keys_{loop_, kInputQueueSize, daxo::bind<&Gui::on_keys>(this)};
    daxo::LoopTimer between_ticks_{loop_, daxo::bind<&Gui::run_timers>(this)};

    Library library_;
    daxo::Record<FrontDisplaySrv> front_display_{RECORD_FRONT_DISPLAY};
    daxo::Record<BackDisplaySrv> back_display_{RECORD_BACK_DISPLAY};
    GuiDisplay displays_[GuiDisplayIdMax]{
        {GuiDisplayIdFront, daxo::bind<&Gui::show_front>(this)},
        {GuiDisplayIdBack, daxo::bind<&Gui::show_back>(this)},
    };
    GuiLayer layers_[GuiLayerIdMax];

    daxo::Record<DaxoPubSub> input_events_{RECORD_INPUT_EVENTS};
    daxo::Subscription<InputEvent> subscription_{input_events_.get(),
                                                 daxo::bind<&Gui::queue_key>(this)};
};

void gui_lock(Gui* gui) {
    daxo_check(gui);
    lv_lock();
}

void gui_unlock(Gui* gui) {
    daxo_check(gui);
    lv_unlock();
}

GuiLayer* gui_get_layer(Gui* gui, GuiLayerId layer_id) {
    daxo_check(gui && layer_id < GuiLayerIdMax);
    return &gui->layer(layer_id);
}

const uint8_t* gui_display_get_frame_buffer(Gui* gui, GuiDisplayId display_id) {
    daxo_check(gui && display_id < GuiDisplayIdMax);
    return gui->display(display_id).frame();
}

int32_t gui_srv(void*) {
    auto* gui = new Gui;
    daxo_thread_set_current_priority(DaxoThreadPriorityHigh);
    daxo_record_create(RECORD_GUI, gui);
    gui->run();
    return 0;
}
