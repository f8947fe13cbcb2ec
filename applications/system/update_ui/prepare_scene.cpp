// "Preparing update" with a spinner while the bundle is verified, unpacked and armed.

#include <optional>

#include "applications/services/gui/modules/anim_player.h"
#include "applications/services/gui/modules/flex_box.h"
#include "applications/services/gui/modules/label.h"
#include "applications/system/update_ui/update_ui.h"

namespace {

using namespace update_ui;

constexpr char kSpinnerFront[] = "/ext/apps_assets/shared/animations/spinner_front_8x8.anim";
constexpr char kSpinnerBack[] = "/ext/apps_assets/shared/animations/spinner_back_16x16.anim";

// Packs the children from the start of the flow and centres them across it. It does not place the
// box itself, so each caller aligns it within the parent.
FlexBox* centred_box(Widget* parent, FlexBoxFlow flow, int32_t spacing) {
    FlexBox* box = flex_box_alloc(parent);
    flex_box_set_flow(box, flow);
    flex_box_set_align(box, FlexBoxAlignStart, FlexBoxAlignCenter);
    flex_box_set_spacing(box, spacing);
    return box;
}

// Returns nothing because the player is never touched again: it runs until its parent is freed in
// on_exit().
void add_spinner(Widget* parent, const char* path) {
    AnimPlayer* spinner = anim_player_alloc(parent);
    anim_player_set_source(spinner, path);
    anim_player_start(spinner);
}

// Shows a still text and a spinner, so a state change never redraws anything; it can only lead to
// the failure screen or close the UI.
struct PrepareScene {
    void on_enter() {
        build();
        // The state may have moved on before this scene opened.
        watch.emplace(ui);
    }

    void on_exit() {
        // Ended before the widgets are freed and outside the GUI lock, in the same order as in the
        // download scene.
        watch.reset();
        const GuiLock lock{ui.gui_handle()};
        widget_free(front_box);
        widget_free(back_box);
    }

    bool on_event(const SceneManagerEvent& event) {
        if (event.type == SceneManagerEventTypeCustom &&
            event.event == kUpdateUiEventUpdateStateChange) {
            // Reads the state that ui holds now, as the event itself says only that something
            // changed.
            evaluate(ui.state());
        }
        return true;  // Back too, which cannot stop what runs now.
    }

    UpdateUi& ui;
    Widget* front_box = nullptr;
    Widget* back_box = nullptr;
    std::optional<StateWatch> watch;

private:
    void evaluate(const UpdaterUpdateState& state) {
        // Tested before the session's end, so that a session which stops with an error shows the
        // failure rather than just closing. Only these two statuses let the preparation go on.
        if (state.status != UpdaterStatusOk && state.status != UpdaterStatusVesk) {
            return ui.show_failure("Update failed", "Update failed",
                                   updater_get_status_string(state.status));
        }
        // A session that ends without a failure, such as an automatic update held back by a
        // pause, leaves nothing to wait for.
        if (state.event == UpdaterUpdateEventSessionStop) ui.close();
    }

    void build() {
        // Held for the whole build, so that neither display is drawn half finished.
        const GuiLock lock{ui.gui_handle()};
        front_box = scene_root(ui, GuiDisplayIdFront);
        FlexBox* front = centred_box(front_box, FlexBoxFlowRow, 2);
        // The front box stands at the left edge with the spinner beside the text; the back one is
        // centred with the spinner above it.
        widget_set_align(flex_box_get_base(front), AlignLeftMid);
        add_spinner(flex_box_get_base(front), kSpinnerFront);
        Label* front_label = label_alloc(flex_box_get_base(front));
        label_set_font(front_label, kFont5);
        label_set_text(front_label, "Preparing update");

        back_box = scene_root(ui, GuiDisplayIdBack);
        FlexBox* back = centred_box(back_box, FlexBoxFlowColumn, 7);
        widget_set_align(flex_box_get_base(back), AlignCenter);
        add_spinner(flex_box_get_base(back), kSpinnerBack);
        Label* label = label_alloc(flex_box_get_base(back));
        label_set_font(label, kFont9);
        label_set_text(label, "Preparing update...");
    }
};

}  // namespace

// With constinit the build fails if the scene cannot be set up at compile time, so it is ready
// before any code runs.
constinit const Scene update_ui_prepare_scene = scene_class<PrepareScene, UpdateUi>();
