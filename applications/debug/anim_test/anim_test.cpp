// A train that the encoder pushes along its tracks in tenths of a pixel, to judge sub-pixel
// offsets.
#include "applications/services/gui/gui.h"
#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/input/input.h"
#include "lib/daxo/daxo.h"

namespace {

constexpr char kTracks[] = "/assets/animations/tracks_72x16.anim";
constexpr char kTrain[] = "/assets/animations/train_203x15.anim";
constexpr int32_t kTrainWidth = 72;
constexpr int32_t kTrainHeight = 15;
// In tenths of a pixel.
constexpr int32_t kStartOffset = -1900;
constexpr int32_t kFineStep = 1;
constexpr int32_t kCoarseStep = 10;
constexpr float kTenthsPerPixel = 10.0f;

class AnimTestApp : daxo::Pinned {
public:
    AnimTestApp() {
        const GuiLock lock{gui_};
        Widget* front = gui_get_root(gui_, GuiLayerIdMain, GuiDisplayIdFront);
        tracks_ = anim_player_alloc(front);
        anim_player_set_source(tracks_, kTracks);
        train_ = anim_player_alloc(front);
        widget_set_size(anim_player_get_base(train_), kTrainWidth, kTrainHeight);
        anim_player_set_source_ex(train_, kTrain, AnimPlayerOptionIntermediateInternalBuffer);
        apply_offset();
        gui_layer_add_input_callback(layer_, daxo::thunk<&AnimTestApp::on_input>, this);
    }

    ~AnimTestApp() {
        const GuiLock lock{gui_};
        gui_layer_remove_input_callback(layer_, daxo::thunk<&AnimTestApp::on_input>);
        anim_player_free(train_);
        anim_player_free(tracks_);
    }

    // Without an event loop, the exit signal of a switch move must end the wait itself.
    void run() {
        DaxoThread* thread = daxo_thread_get_current();
        daxo_thread_set_signal_callback(thread, daxo::thunk<&AnimTestApp::on_signal>, this);
        done_.acquire();
        daxo_thread_set_signal_callback(thread, nullptr, nullptr);
    }

private:
    bool on_signal(uint32_t signal, void*) {
        if (signal != DaxoSignalExit) return false;
        done_.release();
        return true;
    }

    // On the GUI thread, under the UI lock, so the player may be moved at once.
    bool on_input(const InputEvent* event) {
        if (event->type != InputTypeShort) return false;
        switch (event->key) {
        case InputKeyUp: offset_ += step_; break;
        case InputKeyDown: offset_ -= step_; break;
        case InputKeyOk: step_ = step_ == kFineStep ? kCoarseStep : kFineStep; break;
        case InputKeyBack: done_.release(); break;
        default: return false;
        }
        apply_offset();
        return true;
    }

    void apply_offset() { anim_player_set_offset(train_, float(offset_) / kTenthsPerPixel, 0); }

    daxo::Record<Gui> gui_{RECORD_GUI};
    daxo::Semaphore done_{1, 0};
    GuiLayer* const layer_ = gui_get_layer(gui_, GuiLayerIdMain);
    AnimPlayer* tracks_ = nullptr;
    AnimPlayer* train_ = nullptr;
    int32_t offset_ = kStartOffset;
    int32_t step_ = kFineStep;
};

}  // namespace

int32_t anim_test_app(void*) {
    AnimTestApp{}.run();
    return 0;
}
