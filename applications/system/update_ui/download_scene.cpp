// "Downloading" with the percentage on both displays; Back stops the download.

#include <optional>

#include "applications/services/gui/modules/flex_box.h"
#include "applications/services/gui/modules/flex_layout.h"
#include "applications/services/gui/modules/image.h"
#include "applications/services/gui/modules/label.h"
#include "applications/services/gui/modules/progress_bar.h"
#include "applications/system/update_ui/update_ui.h"

namespace {

using namespace update_ui;

constexpr char kDownloadImage[] = "/ext/apps_assets/update_ui/images/download_back_12x12.image";
constexpr char kBackArrowImage[] = "/ext/apps_assets/update_ui/images/arrow_back_11x11.image";
constexpr uint64_t kFullPercent = 100;
constexpr int32_t kBackWidth = 160;
constexpr int32_t kBackPadding = 2;

/// Of the whole, in 64 bits: received times 100 leaves 32 above 42.9 MB.
uint8_t percent_of(size_t received, size_t total) {
    // Keeps a total that is not known yet from dividing by zero.
    if (total == 0) return 0;
    // For 50,000,000 of 80,000,000 bytes the product is 5,000,000,000, too big for 32 bits, and
    // the division gives 62, rounded down from 62.5.
    const uint64_t percent = uint64_t{received} * kFullPercent / total;
    // The limit is applied before the cast: a percentage of 300 would otherwise wrap to 44 in 8
    // bits.
    return static_cast<uint8_t>(percent > kFullPercent ? kFullPercent : percent);
}

// The parent owns the label, so a caller that never changes it may drop the result.
Label* add_label(Widget* parent, const char* text, const char* font) {
    Label* label = label_alloc(parent);
    label_set_font(label, font);
    label_set_text(label, text);
    return label;
}

// The state is not taken from the event: on_event() reads it from ui.state() and evaluate()
// decides whether to redraw, move on, show a failure or close.
struct DownloadScene {
    void on_enter() {
        // The widgets come before the watch, so that the first state change finds labels and bars
        // to update.
        build();
        watch.emplace(ui);
    }

    void on_exit() {
        // The watch ends first, so that no more changes are followed while the widgets go. It also
        // ends outside the GUI lock, as unsubscribing needs the lock of the updater's state.
        watch.reset();
        const GuiLock lock{ui.gui_handle()};
        // Freeing the two roots frees everything built under them. The label and bar pointers are
        // stale from here until build() sets them again.
        widget_free(front_layout);
        widget_free(back_layout);
    }

    bool on_event(const SceneManagerEvent& event) {
        if (event.type == SceneManagerEventTypeBack) {
            // Back only asks for the abort and leaves the scene open; evaluate() closes it once
            // the updater reports UpdaterStatusDownloadAbort.
            updater_abort_download(ui.updater_handle());
            return true;
        }
        if (event.type == SceneManagerEventTypeCustom &&
            event.event == kUpdateUiEventUpdateStateChange) {
            evaluate(ui.state());
        }
        return true;
    }

    UpdateUi& ui;
    Widget* front_layout = nullptr;
    Label* front_percent = nullptr;
    ProgressBar* front_progress = nullptr;
    Widget* back_layout = nullptr;
    Label* back_percent = nullptr;
    ProgressBar* back_progress = nullptr;
    std::optional<StateWatch> watch;

private:
    void evaluate(const UpdaterUpdateState& state) {
        // The abort and the failed download are tested before the session's end, because they hold
        // whatever the event is. An abort closes without a failure screen, as the user asked for
        // it.
        if (state.status == UpdaterStatusDownloadAbort) return ui.close();
        if (state.status == UpdaterStatusDownloadFailure) {
            return ui.show_failure("Download failed", "Download failed", "Cannot download file");
        }
        // A session that ends here has nothing more to show.
        if (state.event == UpdaterUpdateEventSessionStop) {
            if (!is_failure(state.status)) return ui.close();
            return ui.show_failure("Update failed", "Update failed",
                                   updater_get_status_string(state.status));
        }
        // Any other action means that the download is behind us. Replacing the scene, rather than
        // opening one on top, leaves no download screen to return to.
        if (state.action != UpdaterUpdateActionDownload) {
            scene_manager_replace_current_scene(ui.scenes(), UpdateUiSceneIdxPrepare);
            return;
        }
        // Other download events carry no progress to draw, so the last percentage stays.
        if (state.event != UpdaterUpdateEventActionProgress) return;
        const uint8_t percent = percent_of(state.download.received_size, state.download.total_size);
        // Taken only now that no branch can leave the scene, because on_exit() takes the same
        // lock.
        const GuiLock lock{ui.gui_handle()};
        for (Label* label : {front_percent, back_percent})
            label_set_text_fmt(label, "%hhu%%", percent);
        for (ProgressBar* bar : {front_progress, back_progress})
            progress_bar_set_value(bar, percent);
    }

    void build() {
        const GuiLock lock{ui.gui_handle()};
        build_front();
        build_back();
    }

    void build_front() {
        front_layout = scene_root(ui, GuiDisplayIdFront);
        FlexLayout* column = flex_layout_alloc(front_layout, FlexLayoutTypeColumn);
        flex_layout_set_spacing(column, 1);
        Widget* base = flex_layout_get_base(column);

        FlexLayout* row = flex_layout_alloc(base, FlexLayoutTypeRow);
        Widget* row_base = flex_layout_get_base(row);
        widget_set_height(row_base, 9);
        Label* title = add_label(row_base, "Downloading", kFont5);
        // The title takes all the spare width and so pushes the percentage to the right edge.
        flex_layout_set_child_widget_grow(row, label_get_base(title), 1);
        front_percent = add_label(row_base, "0%", kFont5);
        // Lets the label widen as "0%" grows to "100%", at the expense of the title's spare room.
        widget_set_width_content(label_get_base(front_percent));

        front_progress = progress_bar_alloc(base);
        widget_set_height(progress_bar_get_base(front_progress), 4);
    }

    void build_back() {
        back_layout = scene_root(ui, GuiDisplayIdBack);
        FlexLayout* column = flex_layout_alloc(back_layout, FlexLayoutTypeColumn);
        flex_layout_set_align(column, FlexLayoutAlignEnd, FlexLayoutAlignStart,
                              FlexLayoutAlignCenter);
        Widget* base = flex_layout_get_base(column);
        widget_set_padding(base, kBackPadding, kBackPadding, 0, 0);

        FlexBox* status = flex_box_alloc(base);
        flex_box_set_flow(status, FlexBoxFlowRow);
        flex_box_set_align(status, FlexBoxAlignStart, FlexBoxAlignCenter);
        flex_box_set_spacing(status, 4);
        Widget* status_base = flex_box_get_base(status);
        widget_set_margin(status_base, 0, 0, 0, 7);
        Image* icon = image_alloc(status_base);
        image_set_source(icon, kDownloadImage);
        widget_set_padding(image_get_base(icon), 0, 0, 0, 1);
        add_label(status_base, "Downloading", kFont9);
        // The row spans the display, so that the percentage stands at its right end.
        widget_set_width(status_base, kBackWidth - 2 * kBackPadding);
        back_percent = add_label(status_base, "0%", kFont9);
        // Taken out of the row's flow, the label can be aligned to the right end; in the flow it
        // would follow straight after the title.
        widget_set_ignore_layout(label_get_base(back_percent), true);
        widget_set_align(label_get_base(back_percent), AlignRightMid);

        back_progress = progress_bar_alloc(base);
        widget_set_height(progress_bar_get_base(back_progress), 6);
        widget_set_margin(progress_bar_get_base(back_progress), 0, 0, 0, 14);

        FlexBox* hint = flex_box_alloc(base);
        flex_box_set_flow(hint, FlexBoxFlowRow);
        flex_box_set_align(hint, FlexBoxAlignCenter, FlexBoxAlignCenter);
        flex_box_set_spacing(hint, 3);
        Widget* hint_base = flex_box_get_base(hint);
        widget_set_padding(hint_base, 0, 0, 0, 8);
        label_set_text_color(add_label(hint_base, "To cancel update press", kFont7), kHintColor);
        image_set_source(image_alloc(hint_base), kBackArrowImage);
    }
};

}  // namespace

constinit const Scene update_ui_download_scene = scene_class<DownloadScene, UpdateUi>();
