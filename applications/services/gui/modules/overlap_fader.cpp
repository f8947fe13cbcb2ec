/*
 * Draws a black gradient next to a target widget and keeps it in place while the screen is still
 * being built. Aligning positions the fader at once, then registers for the next layout pass of
 * the closest ancestor with a layout, because that pass may move the target. Whichever comes
 * first, that pass or the target's deletion, ends the wait and removes both callbacks.
 */
#include "applications/services/gui/modules/overlap_fader.h"

#include "applications/services/gui/widget_class.h"

namespace {

struct Side {
    lv_align_t alignment;
    lv_grad_dsc_t gradient;
};

constexpr lv_grad_dsc_t black(lv_grad_dir_t direction, lv_opa_t from, lv_opa_t to) {
    return {{{rgb_color(0x000000), from, 0}, {rgb_color(0x000000), to, 255}}, 2, direction};
}

// Indexed by OverlapFaderSide, so the order must match the enum. The opaque end is the one that
// touches the target. The table is static because a style keeps only a pointer to its gradient.
constexpr Side kSides[OverlapFaderSidesCount] = {
    {LV_ALIGN_OUT_LEFT_MID, black(LV_GRAD_DIR_HOR, LV_OPA_TRANSP, LV_OPA_COVER)},
    {LV_ALIGN_OUT_RIGHT_MID, black(LV_GRAD_DIR_HOR, LV_OPA_COVER, LV_OPA_TRANSP)},
    {LV_ALIGN_OUT_TOP_MID, black(LV_GRAD_DIR_VER, LV_OPA_TRANSP, LV_OPA_COVER)},
    {LV_ALIGN_OUT_BOTTOM_MID, black(LV_GRAD_DIR_VER, LV_OPA_COVER, LV_OPA_TRANSP)},
};

lv_obj_t* nearest_layout_above(lv_obj_t* obj) {
    do {
        obj = lv_obj_get_parent(obj);
    } while (obj && lv_obj_get_style_layout(obj, LV_PART_MAIN) == LV_LAYOUT_NONE);
    return obj;
}

}  // namespace

struct OverlapFader : Widget {
    OverlapFader() {
        // Floating keeps the parent's layout from placing the fader or giving it room.
        lv_obj_add_flag(this, LV_OBJ_FLAG_FLOATING);
        lv_obj_set_style_bg_opa(this, LV_OPA_COVER, LV_PART_MAIN);
    }

    ~OverlapFader() { stop_waiting(); }

    void align_to(lv_obj_t* target, const Side& side) {
        // Comes first, since it needs the old target_ to remove the callbacks of an earlier call.
        stop_waiting();
        target_ = target;
        alignment_ = side.alignment;
        lv_obj_set_style_bg_grad(this, &side.gradient, LV_PART_MAIN);
        lv_obj_align_to(this, target_, alignment_, 0, 0);

        // The target's siblings may be yet to come, and move it.
        layout_ = nearest_layout_above(target);
        if (!layout_) return;
        gfx::add_event_cb<LV_EVENT_LAYOUT_CHANGED>(layout_, on_wait_over, this);
        gfx::add_event_cb<LV_EVENT_DELETE>(target_, on_wait_over, this);
    }

private:
    static void on_wait_over(lv_event_t* event) {
        auto* self = static_cast<OverlapFader*>(lv_event_get_user_data(event));
        // Ends the wait before aligning, so that a layout pass set off by the aligning cannot lead
        // back here.
        self->stop_waiting();
        if (lv_event_get_code(event) == LV_EVENT_DELETE) return;
        lv_obj_align_to(self, self->target_, self->alignment_, 0, 0);
    }

    // A set layout_ means that both callbacks are registered. Clearing it makes a second call
    // harmless, and the destructor relies on this function so that no callback keeps a pointer to
    // a deleted fader.
    void stop_waiting() {
        if (!layout_) return;
        lv_obj_remove_event_cb_with_user_data(std::exchange(layout_, nullptr), on_wait_over, this);
        lv_obj_remove_event_cb_with_user_data(target_, on_wait_over, this);
    }

    lv_obj_t* target_ = nullptr;
    lv_obj_t* layout_ = nullptr;  ///< Set while its next pass is awaited.
    lv_align_t alignment_ = LV_ALIGN_DEFAULT;
};

constinit const lv_obj_class_t overlap_fader_lvgl_class =
    widget_class<OverlapFader>({.name = "overlap-fader"});

OverlapFader* overlap_fader_alloc(Widget* parent) {
    return widget_create<OverlapFader>(overlap_fader_lvgl_class, parent);
}

void overlap_fader_free(OverlapFader* fader) {
    widget_free(fader);
}

Widget* overlap_fader_get_base(OverlapFader* fader) {
    return required(fader);
}

void overlap_fader_align_to(OverlapFader* fader, Widget* target, OverlapFaderSide side) {
    daxo_check(side < OverlapFaderSidesCount);
    required(fader)->align_to(required(target), kSides[side]);
}
