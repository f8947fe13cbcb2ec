// The switch's Off position: plays an animation, then lets the displays sleep.
#include "applications/services/gui/gui.h"
#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/loader/loader.h"
#include "applications/services/low_power/low_power.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kAnimation[] = "/ext/apps_assets/soft_off/animations/turn_off_72x16.anim";

// The animation's end, or its failure, raises played_, and the loop then calls on_played(), which
// releases the low-power lock. Nothing here stops the loop, so the app stays until it is told to
// exit.
class SoftOff : daxo::Pinned {
public:
    SoftOff() {
        // Any remote drawing may show, and so wake the displays.
        loader_set_priority(daxo::Record<Loader>{RECORD_LOADER}, 0);

        const GuiLock lock{gui_};
        player_ = anim_player_alloc(gui_get_root(gui_, GuiLayerIdMain, GuiDisplayIdFront));
        anim_player_set_frame_callback(player_, daxo::thunk<&SoftOff::on_frame>, this);
        anim_player_set_source(player_, kAnimation);
        // Without its section the animation would never report a finished frame, so the failure
        // has to raise played_ itself.
        if (!anim_player_set_section(player_, AnimFilePlayFlagNone, "default")) give_up_playing();
    }

    ~SoftOff() {
        {
            const GuiLock lock{gui_};
            anim_player_free(player_);
        }
        // Takes back the lock only if on_played() released it, which keeps the two calls paired
        // when the app ends before the animation does.
        if (has_unlocked_) low_power_lock(low_power_);
    }

    void run() { loop_.run(); }

private:
    void on_frame(AnimPlayer*, const AnimFileFrameInfo* frame) {
        if (frame->flags & AnimFileFrameFlagError) give_up_playing();
        if (frame->flags & AnimFileFrameFlagFinished) played_.raise();
    }

    /// Off must be off, with or without the animation.
    void give_up_playing() {
        // Takes no lock of its own; the constructor already holds it when it calls this.
        anim_player_pause(player_);
        widget_set_visible(anim_player_get_base(player_), false);
        played_.raise();
    }

    void on_played() {
        // The exchange returns the old value: false the first time, which unlocks, and true after
        // that. An error frame that is also the finished one may raise played_ twice, yet unlocks
        // once.
        if (!std::exchange(has_unlocked_, true)) low_power_unlock(low_power_);
    }

    daxo::EventLoop loop_;
    daxo::Wakeup played_{loop_, daxo::bind<&SoftOff::on_played>(this)};
    daxo::Record<Gui> gui_{RECORD_GUI};
    daxo::Record<LowPower> low_power_{RECORD_LOW_POWER};
    AnimPlayer* player_;
    bool has_unlocked_ = false;
};

}  // namespace

int32_t soft_off_app(void*) {
    SoftOff{}.run();
    return 0;
}
