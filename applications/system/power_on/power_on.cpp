// Runs from the start until the desktop knows the switch's position. A new device then greets its
// owner until a button is pressed.
#include <atomic>

#include "applications/services/gui/gui.h"
#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/gui/modules/status_view.h"
#include "applications/services/input/input.h"
#include "applications/services/power/power.h"
#include "applications/services/storage/storage.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTag[] = "PowerOn";
constexpr char kMarkerPath[] = "/data/done.txt";

/// A start that is quicker than this shows no spinner.
constexpr daxo::Milliseconds kSpinnerDelay = 500ms;

/// A device that was switched on in its box must not run its battery flat.
constexpr daxo::Milliseconds kUnattendedLimit = 15min;

constexpr const char* kSpinners[GuiDisplayIdMax] = {
    "/ext/apps_assets/shared/animations/spinner_front_8x8.anim",
    "/ext/apps_assets/shared/animations/spinner_back_16x16.anim",
};

constexpr const char* kGreetings[GuiDisplayIdMax] = {
    "/assets/animations//front_power_on_72x16.anim",
    "/assets/animations//back_power_on_148x80.anim",
};

// One event loop serves two phases: first the wait for the desktop, then, on a device without the
// marker file, the greeting. The flags tell why the loop stopped, as run() returns the same way
// for each cause.
class PowerOn : daxo::Pinned {
public:
    void run() {
        // Started before the wait, so the 15 minutes cover the wait and the greeting together.
        unattended_timer_.start(kUnattendedLimit);
        wait_for_desktop();
        // Only the file's existence counts; its content is never read.
        if (storage_file_exists(storage_, kMarkerPath)) return;

        greet();
        if (was_pressed_) {
            // Written only after a press, so a device that switches itself off unattended greets
            // again at its next start.
            write_marker();
        } else {
            power_off(power_);
        }
    }

private:
    void wait_for_desktop() {
        spinner_timer_.start(kSpinnerDelay);
        loop_.run();
        // After a start quicker than 500 ms the timer is still pending. Left running, it would
        // fire during the greeting and put the spinners in the place of the animations in shown_.
        spinner_timer_.stop();
        clear_displays();
    }

    void show_spinners() {
        const GuiLock lock{gui_};
        for (const GuiDisplayId display : kGuiDisplays) {
            StatusView* view = status_view_alloc(gui_get_root(gui_, GuiLayerIdMain, display));
            status_view_set_icon(view, kSpinners[display], true);
            status_view_set_primary_text(view, "Starting...");
            shown_[display].reset(status_view_get_base(view));
        }
    }

    void greet() {
        show_greetings();
        is_greeting_ = true;
        // The desktop's exit signals stop the loop too, and count for nothing here.
        while (!was_pressed_ && !is_unattended_) loop_.run();
        clear_displays();
    }

    void show_greetings() {
        const GuiLock lock{gui_};
        gui_layer_add_input_callback(layer_, daxo::thunk<&PowerOn::on_input>, this);
        for (const GuiDisplayId display : kGuiDisplays) {
            AnimPlayer* player = anim_player_alloc(gui_get_root(gui_, GuiLayerIdMain, display));
            anim_player_set_source(player, kGreetings[display]);
            anim_player_set_section(player, AnimFilePlayFlagFinishCurrent | AnimFilePlayFlagLoop,
                                    "loop");
            shown_[display].reset(anim_player_get_base(player));
        }
    }

    void clear_displays() {
        const GuiLock lock{gui_};
        // Runs after both phases; after the wait no callback has been added yet, and shown_ is
        // empty if the spinners never appeared.
        gui_layer_remove_input_callback(layer_, daxo::thunk<&PowerOn::on_input>);
        for (auto& widget : shown_) widget.reset();
    }

    bool on_input(const InputEvent* event) {
        // Relies on the order of the key values: keys below InputKeyOk do not count as a press.
        if (event->type != InputTypeShort || event->key < InputKeyOk) return false;
        // Set before the stop, so that greet() finds it true when the loop returns.
        was_pressed_ = true;
        loop_.stop();
        return true;
    }

    void on_unattended() {
        is_unattended_ = true;
        // During the wait the limit is only recorded, since a stop there would end the wait before
        // the desktop is ready.
        if (is_greeting_) loop_.stop();
    }

    void write_marker() {
        const daxo::Owned<File, storage_file_free> file{storage_file_alloc(storage_)};
        // A failure is only logged: the marker stays absent, and the next start greets again.
        if (!storage_file_open(file, kMarkerPath, FSAM_WRITE, FSOM_CREATE_ALWAYS)) {
            DAXO_LOG_W(kTag, "Failed to create file");
        }
    }

    daxo::EventLoop loop_;
    // Both timers are bound to loop_, so they must be declared after it, which also destroys them
    // before it.
    daxo::LoopTimer spinner_timer_{loop_, daxo::bind<&PowerOn::show_spinners>(this)};
    daxo::LoopTimer unattended_timer_{loop_, daxo::bind<&PowerOn::on_unattended>(this)};

    daxo::Record<Gui> gui_{RECORD_GUI};
    daxo::Record<Power> power_{RECORD_POWER};
    daxo::Record<Storage> storage_{RECORD_STORAGE};
    GuiLayer* const layer_ = gui_get_layer(gui_, GuiLayerIdMain);
    daxo::Owned<Widget, widget_free> shown_[GuiDisplayIdMax];

    std::atomic<bool> was_pressed_ = false;
    bool is_greeting_ = false;
    bool is_unattended_ = false;
};

}  // namespace

int32_t power_on_app(void*) {
    PowerOn{}.run();
    return 0;
}
