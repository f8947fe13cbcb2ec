// What failed, for 4 s or until Back.

#include <optional>

#include "applications/services/gui/modules/flex_box.h"
#include "applications/services/gui/modules/image.h"
#include "applications/services/gui/modules/label.h"
#include "applications/system/update_ui/update_ui.h"

namespace {

using namespace update_ui;

constexpr char kErrorFront[] = "/ext/apps_assets/shared/images/error_front_8x8.image";
constexpr char kErrorBack[] = "/ext/apps_assets/shared/images/error_back_11x11.image";
constexpr daxo::Milliseconds kShownFor = 4000ms;

// There are two ways out, Back and the timer, and both close the whole UI instead of returning to
// the scene that failed.
struct FailureScene {
    void on_enter() {
        // Built before the timer starts, so the 4 s count from when the message is in place.
        build();
        exit_timer.emplace(ui_loop(), daxo::bind<&FailureScene::on_timeout>(this));
        exit_timer->start(kShownFor);
    }

    void on_exit() {
        // The timer goes before the widgets, so that it cannot fire and close the UI for a scene
        // that has already been left.
        exit_timer.reset();
        const GuiLock lock{ui.gui_handle()};
        // The icon and the labels are children of the two roots and go with them, which is why no
        // pointers to them are kept.
        widget_free(front_box);
        widget_free(back_box);
    }

    bool on_event(const SceneManagerEvent& event) {
        if (event.type == SceneManagerEventTypeBack) ui.close();
        // Back is reported as handled once the UI has been told to close, so the scene manager
        // does not act on it as well. All other events are swallowed.
        return true;
    }

    UpdateUi& ui;
    Widget* front_box = nullptr;
    Widget* back_box = nullptr;
    // Optional so that on_exit() can destroy the timer while the scene object itself lives on.
    std::optional<daxo::LoopTimer> exit_timer;

private:
    void on_timeout() { ui.close(); }
    DaxoEventLoop* ui_loop() const { return ui.loop(); }

    void build() {
        // The front has room for one short text, while the back shows a headline with the detail
        // below it.
        const UpdateUiFailurePreset& preset = ui.failure();
        const GuiLock lock{ui.gui_handle()};
        front_box = scene_root(ui, GuiDisplayIdFront);
        FlexBox* front = flex_box_alloc(front_box);
        flex_box_set_flow(front, FlexBoxFlowRow);
        flex_box_set_align(front, FlexBoxAlignStart, FlexBoxAlignCenter);
        flex_box_set_spacing(front, 2);
        widget_set_align(flex_box_get_base(front), AlignLeftMid);
        image_set_source(image_alloc(flex_box_get_base(front)), kErrorFront);
        Label* front_text = label_alloc(flex_box_get_base(front));
        label_set_font(front_text, kFont5);
        label_set_text(front_text, preset.front_text.c_str());

        back_box = scene_root(ui, GuiDisplayIdBack);
        FlexBox* back = flex_box_alloc(back_box);
        flex_box_set_flow(back, FlexBoxFlowColumn);
        // A column, so the order of creation is the order on the display: icon, headline, detail.
        flex_box_set_align(back, FlexBoxAlignStart, FlexBoxAlignCenter);
        widget_set_align(flex_box_get_base(back), AlignCenter);
        Image* icon = image_alloc(flex_box_get_base(back));
        image_set_source(icon, kErrorBack);
        widget_set_padding(image_get_base(icon), 2, 3, 2, 3);
        Label* primary = label_alloc(flex_box_get_base(back));
        label_set_font(primary, kFont9);
        label_set_text(primary, preset.back_primary_text.c_str());
        widget_set_margin(label_get_base(primary), 0, 0, 6, 0);
        Label* detail = label_alloc(flex_box_get_base(back));
        label_set_font(detail, kFont7);
        label_set_text_color(detail, kHintColor);
        label_set_text(detail, preset.back_detail_text.c_str());
        widget_set_margin(label_get_base(detail), 0, 0, 2, 0);
    }
};

}  // namespace

constinit const Scene update_ui_failure_scene = scene_class<FailureScene, UpdateUi>();
